# qnhost given paths that hold no regular file: a folder or an endless
# device as the scenario, a named pipe or a folder as a package; and a
# scenario of 100,000 nested brackets (200 KB), far deeper than a scenario
# may nest. Each run must stop at once with status 1 and "path: cause" (a run
# that waits is stopped at the time-out and fails, one that crashes has
# another status or message). WORK is a scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
execute_process(COMMAND mkfifo ${WORK}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make the named pipe")
endif()

# refused(<what stderr must hold> <arguments>...)
function(refused expect)
  execute_process(COMMAND ${HOST} ${ARGN} --list-functions --log ${WORK}/qnhost.log TIMEOUT 30
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(FIND "${err}" "${expect}" at)
  if(NOT rc STREQUAL "1" OR at LESS 0)
    message(FATAL_ERROR "qnhost ${ARGN}: expected status 1 and '${expect}', got (${rc}): ${err}")
  endif()
endfunction()

refused("qnhost: ${WORK}/folder: Is a directory" --backend ${WORK}/folder)
refused("qnhost: ${WORK}/fifo: Not a regular file" --package ${WORK}/fifo)
refused("qnhost: ${WORK}/folder: Is a directory" --package ${WORK}/folder)
refused("qnhost: /dev/zero: Not a regular file" --backend /dev/zero)

string(REPEAT "[" 100000 open)
string(REPEAT "]" 100000 close)
file(WRITE ${WORK}/deep.json "{\"rules\":${open}${close}}")
refused("qnhost: ${WORK}/deep.json: scenario nests deeper than 64 levels" --backend ${WORK}/deep.json)
