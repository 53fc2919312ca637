# Fails unless LIB is bound to libvexalib.so(.N) at load time (a NEEDED entry) and
# the routing-library functions it calls are exactly the names in IMPORTS
# (a semicolon list).
# Run as: cmake -DLIB=<library> -DIMPORTS=<a;b;...> -P check_imports.cmake
find_program(READELF readelf REQUIRED)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${READELF} -d ${LIB} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIB}")
endif()
if(NOT dynamic MATCHES "\\(NEEDED\\)[ \t]+Shared library: \\[libvexalib[.]so[.0-9]*\\]")
  message(FATAL_ERROR "${LIB} does not need libvexalib.so:\n${dynamic}")
endif()

execute_process(COMMAND ${NM} -D --undefined-only ${LIB} OUTPUT_VARIABLE undefined
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[ \t]U[ \t]+Vexa[A-Za-z0-9_]*" found "${undefined}")
list(TRANSFORM found REPLACE "^[ \t]U[ \t]+" "")
list(SORT found)
list(REMOVE_DUPLICATES found)
set(expected ${IMPORTS})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "routing-library calls differ.\n expected: ${expected}\n found:    ${found}")
endif()
