# Runs HOST with PACKAGE(S) and SCENARIO, opens OPEN and writes the window to OUT.
# EXTRA holds further options (for example --debug-workview).
file(REMOVE ${OUT})
set(packages)
foreach(p IN LISTS PACKAGE)
  list(APPEND packages --package ${p})
endforeach()
execute_process(COMMAND ${HOST} ${packages} --backend ${SCENARIO} --open ${OPEN} ${EXTRA}
                        --screenshot ${OUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
file(SIZE ${OUT} size)
if(size LESS 1000)
  message(FATAL_ERROR "${OUT} is too small (${size} bytes)")
endif()
