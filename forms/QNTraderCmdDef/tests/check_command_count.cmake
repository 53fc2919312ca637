# Runs HOST with PACKAGE and ARGS and checks that it prints COUNT lines.
execute_process(COMMAND ${HOST} --package ${PACKAGE} ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "\n" ";" lines "${out}")
list(LENGTH lines n)
if(NOT n EQUAL COUNT)
  message(FATAL_ERROR "qnhost listed ${n} lines, expected ${COUNT}:\n${out}")
endif()
