# Runs HOST with the packages of PACKAGE (';'-separated) and ARGS (default
# --list-functions) and compares its output lines, joined with '|', with EXPECT.
if(NOT ARGS)
  set(ARGS --list-functions)
endif()
set(packages)
foreach(p IN LISTS PACKAGE)
  list(APPEND packages --package ${p})
endforeach()
execute_process(COMMAND ${HOST} ${packages} ${ARGS}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "\n" "|" lines "${out}")
if(NOT lines STREQUAL EXPECT)
  message(FATAL_ERROR "listed: ${lines}\nexpected: ${EXPECT}\n${err}")
endif()
