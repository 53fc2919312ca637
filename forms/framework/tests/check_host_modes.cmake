# Runs HOST with the packages of PACKAGE ('|'-separated) in every mode: the
# modes that end before the main window's loop, and the screenshot mode on
# the home page, on a menu file, on the about box and on every business
# function the packages offer (against SCENARIO, when given, with its
# transcript and the debug view; NO_FORMS leaves the functions out, for
# packages whose forms need scenarios of their own). Each run must end with
# its own exit status and without a crash or a sanitizer report. WORK is a
# scratch folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" package_list "${PACKAGE}")
set(packages)
set(about 1)
foreach(p IN LISTS package_list)
  list(APPEND packages --package ${p})
  if(p MATCHES "QnAboutBox50")
    set(about 0)
  endif()
endforeach()
set(backend)
if(SCENARIO)
  set(backend --backend ${SCENARIO})
endif()
file(WRITE ${WORK}/broken.mnt "文件\n      跳了两级\n")

# run(<expected exit status> <what stdout must hold, or "-"> <arguments>...);
# leaves standard output in `out`.
function(run expect stdout_holds)
  execute_process(COMMAND ${HOST} ${ARGN} --log ${WORK}/qnhost.log TIMEOUT 120
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "${expect}")
    message(FATAL_ERROR "qnhost ${ARGN}\nended with ${rc}, expected ${expect}\n${err}")
  endif()
  if(err MATCHES "Sanitizer|runtime error")
    message(FATAL_ERROR "qnhost ${ARGN}\nreported:\n${err}")
  endif()
  if(NOT stdout_holds STREQUAL "-")
    string(FIND "${out}" "${stdout_holds}" at)
    if(at LESS 0)
      message(FATAL_ERROR "qnhost ${ARGN}\nwrote no '${stdout_holds}':\n${out}")
    endif()
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Modes that end early.
run(0 "usage: qnhost" ${packages} --help)
run(0 - ${packages} --list-commands)
run(0 - ${packages} --list-functions --list-commands)
run(0 - ${packages} --list-functions)
string(STRIP "${out}" functions)
string(REPLACE "\n" ";" functions "${functions}")
run(1 - ${packages} --package ${WORK}/no-such-package.so --list-functions)
run(1 - ${packages} --backend ${WORK}/no-such-scenario.json --list-functions)
run(1 - ${packages} --menu ${WORK}/broken.mnt --screenshot ${WORK}/broken-menu.png)
run(1 - ${packages} --open 无此业务功能 --screenshot ${WORK}/no-function.png)
run(2 - ${packages} --no-such-option)

# Modes that show windows.
run(0 - ${packages} ${backend} --screenshot ${WORK}/home.png)
set(menu "功能\n")
foreach(f IN LISTS functions)
  string(APPEND menu "  ${f}|${f}\n")
endforeach()
string(APPEND menu "帮助\n  未提供的功能|无此业务功能\n")
file(WRITE ${WORK}/menu.mnt "${menu}")
run(0 - ${packages} --menu ${WORK}/menu.mnt --screenshot ${WORK}/menu.png)
run(${about} - ${packages} --show-about --screenshot ${WORK}/about.png)
if(NO_FORMS)
  return()
endif()
set(n 0)
foreach(f IN LISTS functions)
  math(EXPR n "${n} + 1")
  if(SCENARIO)
    run(0 - ${packages} ${backend} --open ${f} --debug-workview --transcript ${WORK}/form-${n}.jsonl
        --screenshot ${WORK}/form-${n}.png)
  else()
    run(0 - ${packages} --open ${f} --screenshot ${WORK}/form-${n}.png)
  endif()
endforeach()
