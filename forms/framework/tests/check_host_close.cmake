# Runs HOST REPEAT times, BATCH at a time, on a real window system, with the
# driver package DRIVER (loaded first, so that it is unloaded last), the
# packages of PACKAGE ('|'-separated) and SCENARIO, opening OPEN. The driver
# queries, browses a dataset from the database window and closes the main
# window as a window manager does. Every run must end by itself with status
# 0, with no window left shown when its loop ended, its transcript written
# and every package unloaded, and without a sanitizer report. WORK is a
# scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" package_list "${PACKAGE}")
set(packages --package ${DRIVER})
foreach(p IN LISTS package_list)
  list(APPEND packages --package ${p})
endforeach()

# Runs go BATCH at a time: execute_process starts the commands it is given
# together (as a pipeline; qnhost reads no input and writes none here).
set(first 1)
while(first LESS_EQUAL REPEAT)
  math(EXPR last "${first} + ${BATCH} - 1")
  if(last GREATER REPEAT)
    set(last ${REPEAT})
  endif()
  set(commands)
  foreach(run RANGE ${first} ${last})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env QN_CLOSE_DRIVER_REPORT=${WORK}/report-${run}.txt
         ${HOST} ${packages} --backend ${SCENARIO} --open ${OPEN}
         --transcript ${WORK}/transcript-${run}.jsonl --log ${WORK}/qnhost-${run}.log)
  endforeach()
  # A run that does not end by itself is stopped at the time-out and fails.
  execute_process(${commands} TIMEOUT 30 RESULTS_VARIABLE statuses RESULT_VARIABLE last_status
                  OUTPUT_QUIET ERROR_VARIABLE err)
  if(err MATCHES "Sanitizer|runtime error")
    message(FATAL_ERROR "runs ${first} to ${last} reported:\n${err}")
  endif()
  foreach(run RANGE ${first} ${last})
    set(steps "")
    if(EXISTS ${WORK}/report-${run}.txt)
      file(READ ${WORK}/report-${run}.txt steps)
    endif()
    math(EXPR index "${run} - ${first}")
    list(GET statuses ${index} rc)
    if(NOT rc STREQUAL "0")
      message(FATAL_ERROR "run ${run} ended with ${rc} (${last_status})\nsteps:\n${steps}\n${err}")
    endif()
    foreach(expected "main window closing" "loop ended, windows shown: 0" "unloaded")
      string(FIND "${steps}" "${expected}" at)
      if(at LESS 0)
        message(FATAL_ERROR "run ${run}: no '${expected}' among the steps:\n${steps}")
      endif()
    endforeach()
    set(transcript ${WORK}/transcript-${run}.jsonl)
    if(NOT EXISTS ${transcript})
      message(FATAL_ERROR "run ${run} wrote no transcript")
    endif()
    file(READ ${transcript} requests)
    string(FIND "${requests}" "\"command\":\"${OPEN}\"" at)
    if(at LESS 0)
      message(FATAL_ERROR "run ${run}: the transcript lacks the query:\n${requests}")
    endif()
  endforeach()
  math(EXPR first "${last} + 1")
endwhile()
