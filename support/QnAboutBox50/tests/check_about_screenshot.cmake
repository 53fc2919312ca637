# Runs HOST with the about package, shows the about box and writes it to OUT.
file(REMOVE ${OUT})
execute_process(COMMAND ${HOST} --package ${PACKAGE} --show-about --screenshot ${OUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
file(SIZE ${OUT} size)
if(size LESS 1000)
  message(FATAL_ERROR "${OUT} is too small (${size} bytes)")
endif()
