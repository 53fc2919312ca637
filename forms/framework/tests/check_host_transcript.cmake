# Runs HOST with PACKAGE ('|'-separated) and SCENARIO, opens OPEN (whose set-up
# sends requests), writes a screenshot so it ends, and checks that the
# transcript it writes holds one JSON line per request with EXPECT in it.
set(transcript ${OUT}.jsonl)
file(REMOVE ${transcript})
string(REPLACE "|" ";" package_list "${PACKAGE}")
set(packages)
foreach(p IN LISTS package_list)
  list(APPEND packages --package ${p})
endforeach()
execute_process(COMMAND ${HOST} ${packages} --backend ${SCENARIO} --open ${OPEN}
                        --screenshot ${OUT} --transcript ${transcript} --log ${OUT}.log
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
file(STRINGS ${transcript} lines ENCODING UTF-8)
list(LENGTH lines count)
if(count LESS 1)
  message(FATAL_ERROR "${transcript} holds no request")
endif()
list(GET lines 0 first)
string(FIND "${first}" "${EXPECT}" at)
if(at LESS 0)
  message(FATAL_ERROR "first request: ${first}\nexpected it to hold: ${EXPECT}")
endif()
