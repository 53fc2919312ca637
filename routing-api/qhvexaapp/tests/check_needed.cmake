# Fails unless the dynamic section of LIB names NEEDED as a load-time dependency.
# Run as: cmake -DLIB=<library> -DNEEDED=<soname> -P check_needed.cmake
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
string(REPLACE "." "[.]" pattern "${NEEDED}")
if(NOT out MATCHES "\\(NEEDED\\)[ \t]+Shared library: \\[${pattern}\\]")
  message(FATAL_ERROR "${LIB} does not need ${NEEDED}:\n${out}")
endif()
