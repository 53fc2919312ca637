# qnhost builds its function menus from a binary menu file written by
# menufiletool (with PACKAGES loaded, '|'-separated), and refuses the file
# when the menu key setting does not fit it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} --text-to-bin --kind menu ${SAMPLE} ${WORK}/host.mn RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "menufiletool failed (${rc})")
endif()
string(REPLACE "|" ";" package_list "${PACKAGE}")
set(packages)
foreach(p IN LISTS package_list)
  list(APPEND packages --package ${p})
endforeach()
execute_process(COMMAND ${HOST} ${packages} --menu ${WORK}/host.mn --screenshot ${OUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qnhost failed (${rc}): ${err}")
endif()
file(SIZE ${OUT} size)
if(size LESS 1000)
  message(FATAL_ERROR "${OUT} is too small (${size} bytes)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env QN_MENU_KEY=另一个口令 ${HOST} --menu ${WORK}/host.mn --screenshot ${WORK}/refused.png
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "口令不符")
  message(FATAL_ERROR "qnhost read the menu with another key (${rc}): ${err}")
endif()
