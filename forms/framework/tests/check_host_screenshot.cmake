# Runs HOST with PACKAGE ('|'-separated when several) and SCENARIO, opens OPEN
# and writes the window to OUT. EXTRA holds further options (--debug-workview).
file(REMOVE ${OUT})
string(REPLACE "|" ";" package_list "${PACKAGE}")
set(packages)
foreach(p IN LISTS package_list)
  list(APPEND packages --package ${p})
endforeach()
execute_process(COMMAND ${HOST} ${packages} --backend ${SCENARIO} --open ${OPEN} ${EXTRA}
                        --screenshot ${OUT} --log ${OUT}.log
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
file(SIZE ${OUT} size)
if(size LESS 1000)
  message(FATAL_ERROR "${OUT} is too small (${size} bytes)")
endif()
