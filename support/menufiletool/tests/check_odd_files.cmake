# menufiletool's conversions and qnhost's --menu (HOST, when built) given
# odd sources and targets: a folder, an endless device and 300 MB of zeros
# are refused with the cause and write nothing; a target with mode 600 keeps
# its mode, and a target that is a symbolic link stays one while the file it
# points to changes.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder.mn)

# Runs COMMAND...; it must fail with a message matching EXPECT.
function(expect_refused expect)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
  if(rc EQUAL 0 OR NOT err MATCHES "${expect}")
    message(FATAL_ERROR "${ARGN}: expected a refusal with '${expect}', got (${rc}): ${err}")
  endif()
endfunction()

expect_refused("folder.mn：Is a directory" ${TOOL} --text-to-bin --kind menu ${WORK}/folder.mn ${WORK}/out.mn)
expect_refused("Not a regular file" ${TOOL} --bin-to-text --kind menu /dev/zero ${WORK}/out.mnt)
# A sparse file: no disk space, and any read of it past the header would
# take seconds and hundreds of megabytes.
execute_process(COMMAND truncate -s 300M ${WORK}/zeros.mn RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make the 300 MB file")
endif()
expect_refused("不是本系统的二进制文件" ${TOOL} --bin-to-text --kind menu ${WORK}/zeros.mn ${WORK}/out.mnt)
if(EXISTS ${WORK}/out.mn OR EXISTS ${WORK}/out.mnt)
  message(FATAL_ERROR "a refused conversion wrote a target")
endif()
if(HOST)
  expect_refused("Is a directory" ${HOST} --menu ${WORK}/folder.mn)
  expect_refused("不是本系统的二进制文件" ${HOST} --menu ${WORK}/zeros.mn)
endif()

# A private target stays private.
file(WRITE ${WORK}/private.mn "old")
file(CHMOD ${WORK}/private.mn PERMISSIONS OWNER_READ OWNER_WRITE)
execute_process(COMMAND ${TOOL} --text-to-bin --kind menu ${SAMPLE} ${WORK}/private.mn RESULT_VARIABLE rc)
execute_process(COMMAND stat -c %a ${WORK}/private.mn OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT mode STREQUAL "600")
  message(FATAL_ERROR "converting onto a mode 600 file (${rc}) left mode ${mode}")
endif()

# A link stays a link; the file it names takes the new text.
file(WRITE ${WORK}/real.mn "old")
file(CREATE_LINK real.mn ${WORK}/link.mn SYMBOLIC)
execute_process(COMMAND ${TOOL} --text-to-bin --kind menu ${SAMPLE} ${WORK}/link.mn RESULT_VARIABLE rc)
file(READ ${WORK}/real.mn magic LIMIT 4 HEX)
if(NOT rc EQUAL 0 OR NOT IS_SYMLINK ${WORK}/link.mn OR NOT magic STREQUAL "514e4642")
  message(FATAL_ERROR "converting onto a link (${rc}) replaced the link or missed its file (${magic})")
endif()
execute_process(COMMAND ${TOOL} --bin-to-text --kind menu ${WORK}/link.mn ${WORK}/back.mnt RESULT_VARIABLE rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLE} ${WORK}/back.mnt RESULT_VARIABLE same)
if(NOT rc EQUAL 0 OR NOT same EQUAL 0)
  message(FATAL_ERROR "the linked file does not read back (${rc})")
endif()

file(GLOB left ${WORK}/.*)
if(left)
  message(FATAL_ERROR "temporary files left: ${left}")
endif()
