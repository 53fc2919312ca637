# Helpers shared by every folder of the kit.
#
# kit_deliverable(<target> [CORE <core>] [SOURCES <src>...] [OUTPUT_NAME <name>]
#                 EXPORTS <list-file> LABELS <label>... [SUBSET] [PROGRAM]
#                 [INCLUDE_DIR <dir>] [DESTINATION <dir>])
#   Makes a deliverable: a shared library (or, with PROGRAM, a program) as
#   users get it.
#   CORE: the static library that holds the code, linked whole into <target>.
#   When <target> does not exist yet it is made here, a shared library of
#   SOURCES (none needed when there is a CORE).
#   Every shared library gets: hidden visibility (inlines too, in its core as
#   well), a linker version script that exports exactly the names in
#   <list-file> (one name a line, '#' starts a comment), calls between its own
#   exports bound inside it, a SONAME with the kit's major version beside the
#   unversioned link, a RUNPATH that finds the kit's other libraries from
#   where it is installed, an export-list test, and install rules for the
#   library, its public headers (INCLUDE_DIR, installed under
#   include/clientkit/), its CMake target (clientkit::<target>) and a
#   pkg-config file named <target> whose Requires lists the kit libraries it
#   links (Requires when its public link interface has them, Requires.private
#   otherwise).
#   SUBSET: the export test only checks that what is exported is in the list
#   (for a deliverable whose exports are still being written).
#   DESTINATION: the library folder (default: lib/), or the program's.
#   PROGRAM: <target> is an executable, installed into bin/ (or DESTINATION)
#   with a RUNPATH to the kit's libraries.
#
# kit_add_gtest(<target> SOURCES <src>... LIBS <lib>... LABELS <label>...
#               [TIMEOUT <s>] [TEST_PREFIX <prefix>] [NO_MAIN])
#   A GoogleTest executable whose cases each run as their own CTest test, in
#   their own process, so process-wide library state never leaks between
#   cases. Every case carries every label. NO_MAIN: the sources bring their own
#   main (the Qt tests start an offscreen application).

include_guard(GLOBAL)

set(KIT_EXPORT_SET clientkitTargets)
set(KIT_INCLUDE_SUBDIR clientkit)
set(KIT_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${KIT_INCLUDE_SUBDIR})
set_property(GLOBAL PROPERTY KIT_HAS_EXPORTS OFF)
set_property(GLOBAL PROPERTY KIT_DELIVERABLES "")

# The relative path from an install folder to the kit's library folder, as a
# RUNPATH entry.
function(kit_origin_path from out)
  file(RELATIVE_PATH rel /${from} /${CMAKE_INSTALL_LIBDIR})
  if(rel)
    set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
  else()
    set(${out} "$ORIGIN" PARENT_SCOPE)
  endif()
endfunction()

# Builds an installed program or library into <dest> under the build folder
# (bin/, lib/, ... as in the installed tree) with the RUNPATH it is installed
# with. Linked with the build folders' paths instead, CMake would rewrite its
# RUNPATH in place at install, and to leave room it ends the build RUNPATH
# with ':' padding: empty entries, which the loader takes for the working
# folder, so a library named without a path (a package qnhost is told to
# load) would be looked for there. Built like this, nothing is rewritten at
# install and the build tree finds its libraries as the installed tree does.
function(kit_build_as_installed target dest)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${dest}
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${dest})
endfunction()

function(kit_deliverable target)
  cmake_parse_arguments(ARG "SUBSET;PROGRAM" "EXPORTS;INCLUDE_DIR;DESTINATION;CORE;OUTPUT_NAME"
                        "LABELS;SOURCES" ${ARGN})
  if(NOT TARGET ${target})
    if(NOT ARG_CORE AND NOT ARG_SOURCES)
      message(FATAL_ERROR "kit_deliverable(${target}): no such target, and no CORE or SOURCES")
    endif()
    if(NOT ARG_SOURCES)
      # CMake wants one source; the code is all in the core.
      set(ARG_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/${target}_library.cpp)
      file(CONFIGURE OUTPUT ${ARG_SOURCES} CONTENT "// ${target}: its core, linked whole.\n")
    endif()
    add_library(${target} SHARED ${ARG_SOURCES})
  endif()
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_CORE)
    set_target_properties(${ARG_CORE} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_CORE}>")
  endif()
  get_target_property(type ${target} TYPE)

  if(ARG_INCLUDE_DIR)
    get_filename_component(inc ${ARG_INCLUDE_DIR} ABSOLUTE)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${inc}>
                                                $<INSTALL_INTERFACE:${KIT_INSTALL_INCLUDEDIR}>)
    install(DIRECTORY ${inc}/ DESTINATION ${KIT_INSTALL_INCLUDEDIR})
    set_property(GLOBAL APPEND PROPERTY KIT_HEADER_DIRS "${target}=${inc}")
  endif()

  if(ARG_PROGRAM)
    set(program_dest ${CMAKE_INSTALL_BINDIR})
    if(ARG_DESTINATION)
      set(program_dest ${ARG_DESTINATION})
    endif()
    kit_origin_path(${program_dest} runpath)
    get_target_property(rpath ${target} INSTALL_RPATH)
    if(NOT rpath)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
    endif()
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
    kit_build_as_installed(${target} ${program_dest})
    install(TARGETS ${target} RUNTIME DESTINATION ${program_dest})
    return()
  endif()

  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  set(dest ${CMAKE_INSTALL_LIBDIR})
  if(ARG_DESTINATION)
    set(dest ${ARG_DESTINATION})
  endif()

  if(type STREQUAL "SHARED_LIBRARY")
    # Linux users expect libX.so.<major> as the SONAME and libX.so beside it.
    get_target_property(soversion ${target} SOVERSION)
    if(NOT soversion)
      set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
                                                 SOVERSION ${PROJECT_VERSION_MAJOR})
    endif()
    # The kit's libraries find each other from where they are installed, so a
    # copied tree keeps working; DT_RUNPATH leaves LD_LIBRARY_PATH in charge.
    get_target_property(rpath ${target} INSTALL_RPATH)
    if(NOT rpath)
      kit_origin_path(${dest} runpath)
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
    endif()
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags"
                                          "LINKER:-Bsymbolic-functions")
  endif()
  kit_build_as_installed(${target} ${dest})

  if(type STREQUAL "SHARED_LIBRARY" AND ARG_EXPORTS)
    get_filename_component(list_file ${ARG_EXPORTS} ABSOLUTE)
    file(STRINGS ${list_file} lines)
    set(script "{\n  global:\n")
    set(c_names OFF)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line)
        string(APPEND script "    ${line};\n")
        if(NOT line MATCHES "^_Z" AND NOT line MATCHES "[*?\":{}]")
          set(c_names ON)
        endif()
      endif()
    endforeach()
    string(APPEND script "  local: *;\n};\n")
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${map} CONTENT "${script}")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map} ${list_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    # A library with C exports must have headers a C host can compile.
    set_property(TARGET ${target} PROPERTY KIT_C_HEADERS ${c_names})

    if(KIT_BUILD_TESTS)
      set(mode EXACT)
      if(ARG_SUBSET)
        set(mode SUBSET)
      endif()
      add_test(NAME ${target}.exports
               COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${target}> -DLIST=${list_file}
                       -DMODE=${mode} -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
      set_tests_properties(${target}.exports PROPERTIES LABELS "exports;${ARG_LABELS}" TIMEOUT 30)
    endif()
  endif()

  install(TARGETS ${target} EXPORT ${KIT_EXPORT_SET}
          LIBRARY DESTINATION ${dest} ARCHIVE DESTINATION ${dest}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL PROPERTY KIT_HAS_EXPORTS ON)

  if(type STREQUAL "SHARED_LIBRARY")
    # The pkg-config file is written once every folder is configured (see
    # kit_finish_install), when the target's link dependencies are complete.
    set_target_properties(${target} PROPERTIES KIT_PC_LIBDIR ${dest})
    set_property(GLOBAL APPEND PROPERTY KIT_DELIVERABLES ${target})
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endfunction()

function(kit_add_gtest target)
  cmake_parse_arguments(ARG "NO_MAIN" "TIMEOUT;TEST_PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KIT_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  set(main GTest::gtest_main)
  if(ARG_NO_MAIN)
    set(main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ${main}
                                          Threads::Threads)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_LIST ${target}_TESTS
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # The discovery passes properties through a flattened list, which would
  # split a list of labels; set them on the discovered cases afterwards.
  if(ARG_LABELS)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    set(list_var ${target}_TESTS)
    file(CONFIGURE OUTPUT ${labels_file} @ONLY CONTENT [[
if(@list_var@)
  set_tests_properties(${@list_var@} PROPERTIES LABELS [==[@ARG_LABELS@]==])
endif()
]])
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# Unwraps the link items of a target: generator expressions that only say how
# a library is linked keep the library; any other expression is left out.
function(kit_link_items items out)
  set(result "")
  foreach(item IN LISTS items)
    if(item MATCHES "^\\$<LINK_LIBRARY:[^,]+,(.+)>$")
      string(REPLACE "," ";" inner "${CMAKE_MATCH_1}")
      list(APPEND result ${inner})
    elseif(item MATCHES "^\\$<(LINK_ONLY|BUILD_INTERFACE):(.+)>$")
      list(APPEND result "${CMAKE_MATCH_2}")
    elseif(NOT item MATCHES "^\\$<")
      list(APPEND result "${item}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The kit's shared libraries that <target> needs: direct ones and those that
# reach it through static libraries.
function(kit_needed_deliverables target property out)
  get_property(deliverables GLOBAL PROPERTY KIT_DELIVERABLES)
  get_target_property(items ${target} ${property})
  if(NOT items)
    set(items "")
  endif()
  kit_link_items("${items}" pending)
  set(found "")
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    if(item IN_LIST deliverables)
      list(APPEND found ${item})
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported AND type MATCHES "STATIC_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY")
      get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
      if(more)
        kit_link_items("${more}" more)
        list(APPEND pending ${more})
      endif()
    endif()
  endwhile()
  list(REMOVE_ITEM found ${target})
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Completes a deliverable once every folder is configured: its link
# dependencies and its pkg-config file.
function(kit_complete_deliverable target)
  kit_needed_deliverables(${target} LINK_LIBRARIES needed)
  kit_needed_deliverables(${target} INTERFACE_LINK_LIBRARIES public)
  # Name the libraries its core brought in on the target itself, so the
  # exported CMake target records them as what it links.
  if(needed)
    target_link_libraries(${target} PRIVATE ${needed})
  endif()
  set(private ${needed})
  if(public)
    list(REMOVE_ITEM private ${public})
  endif()
  get_target_property(out ${target} OUTPUT_NAME)
  if(NOT out)
    set(out ${target})
  endif()
  get_target_property(libdir ${target} KIT_PC_LIBDIR)
  # A library without the "lib" prefix (one hosts load by its file name)
  # cannot be named with -l: the linker is given its file.
  get_target_property(prefix ${target} PREFIX)
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  endif()
  if(prefix MATCHES "NOTFOUND$" OR prefix STREQUAL "lib")
    set(KIT_PC_LIBS "-L\${libdir} -l${out}")
  else()
    set(KIT_PC_LIBS "\${libdir}/${prefix}${out}${suffix}")
  endif()
  set(cflags "-I\${includedir}")
  get_target_property(defs ${target} INTERFACE_COMPILE_DEFINITIONS)
  if(defs)
    foreach(def IN LISTS defs)
      if(NOT def MATCHES "^\\$<")
        string(APPEND cflags " -D${def}")
      endif()
    endforeach()
  endif()
  list(JOIN public " " requires)
  list(JOIN private " " requires_private)
  # pkg-config files live in <libdir>/pkgconfig: the prefix is found from there.
  file(RELATIVE_PATH KIT_PC_UP /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" KIT_PC_UP "${KIT_PC_UP}")
  set(KIT_PC_NAME ${target})
  set(KIT_PC_LIBDIR ${libdir})
  set(KIT_PC_INCLUDEDIR ${KIT_INSTALL_INCLUDEDIR})
  set(KIT_PC_CFLAGS "${cflags}")
  set(KIT_PC_REQUIRES "${requires}")
  set(KIT_PC_REQUIRES_PRIVATE "${requires_private}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kit.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc
                 @ONLY)
endfunction()

# The headers each deliverable installs, one line each: "c <path>" for headers
# that must compile as C99 and as C++, "cxx <path>" for C++-only ones; paths
# are relative to include/clientkit.
function(kit_write_header_manifest file)
  set(lines "c clientkit_version.h")
  get_property(dirs GLOBAL PROPERTY KIT_HEADER_DIRS)
  foreach(entry IN LISTS dirs)
    string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
    set(target ${CMAKE_MATCH_1})
    set(dir ${CMAKE_MATCH_2})
    get_target_property(c_headers ${target} KIT_C_HEADERS)
    set(lang cxx)
    if(c_headers)
      set(lang c)
    endif()
    file(GLOB_RECURSE headers RELATIVE ${dir} ${dir}/*.h ${dir}/*.hpp)
    foreach(header IN LISTS headers)
      list(APPEND lines "${lang} ${header}")
    endforeach()
  endforeach()
  # Two builds of one library share their headers.
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" content)
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}\n")
endfunction()

function(kit_finish_install)
  get_property(deliverables GLOBAL PROPERTY KIT_DELIVERABLES)
  foreach(target IN LISTS deliverables)
    kit_complete_deliverable(${target})
  endforeach()

  configure_file(${PROJECT_SOURCE_DIR}/cmake/clientkit_version.h.in
                 ${PROJECT_BINARY_DIR}/include/clientkit_version.h @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/include/clientkit_version.h
          DESTINATION ${KIT_INSTALL_INCLUDEDIR})

  get_property(has GLOBAL PROPERTY KIT_HAS_EXPORTS)
  include(CMakePackageConfigHelpers)
  set(cfgdir ${CMAKE_INSTALL_LIBDIR}/cmake/clientkit)
  if(has)
    install(EXPORT ${KIT_EXPORT_SET} NAMESPACE clientkit:: DESTINATION ${cfgdir})
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/clientkitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/clientkitConfig.cmake INSTALL_DESTINATION ${cfgdir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/clientkitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/clientkitConfig.cmake
                ${PROJECT_BINARY_DIR}/clientkitConfigVersion.cmake DESTINATION ${cfgdir})

  if(KIT_BUILD_TESTS)
    kit_write_header_manifest(${PROJECT_BINARY_DIR}/installed_headers.txt)
    kit_add_install_test()
    # After the targets that folders add once every folder is configured.
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kit_add_runpath_test)
  endif()
endfunction()

# The programs and shared libraries of <dir> and its folders, built by
# default (not EXCLUDE_FROM_ALL), as $<TARGET_FILE:...> expressions.
function(kit_built_binaries dir out)
  set(files "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT excluded)
      list(APPEND files "$<TARGET_FILE:${target}>")
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    kit_built_binaries(${folder} more)
    list(APPEND files ${more})
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# No program or library of the build has an empty RUNPATH entry.
function(kit_add_runpath_test)
  kit_built_binaries(${PROJECT_SOURCE_DIR} files)
  list(JOIN files "\n" content)
  set(list_file ${PROJECT_BINARY_DIR}/built_binaries.txt)
  file(GENERATE OUTPUT ${list_file} CONTENT "${content}\n")
  add_test(NAME kit.runpaths COMMAND ${CMAKE_COMMAND} -DLIST=${list_file}
                                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckRunpaths.cmake)
  set_tests_properties(kit.runpaths PROPERTIES LABELS install TIMEOUT 120)
endfunction()

# The installed tree as users get it (see check_installed.sh).
function(kit_add_install_test)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt)
    return()
  endif()
  set(flags "")
  if(KIT_SANITIZE)
    # The kit's libraries need the sanitizer runtime loaded first.
    set(flags "-fsanitize=address,undefined -fno-omit-frame-pointer")
  endif()
  add_test(NAME kit.installed_tree
           COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check_installed.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_BINARY_DIR}/installed-tree ${PROJECT_SOURCE_DIR}/examples
                   ${CMAKE_GENERATOR} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} "${flags}")
  set_tests_properties(kit.installed_tree PROPERTIES LABELS "install;examples" TIMEOUT 300)
endfunction()

# A program answers --help with its usage (USAGE, the start of its usage
# line) on standard output and exit status 0.
function(kit_add_help_test target usage label)
  if(NOT KIT_BUILD_TESTS)
    return()
  endif()
  add_test(NAME ${target}.help
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> "-DEXPECT=${usage}"
                   -P ${PROJECT_SOURCE_DIR}/testing/check_help.cmake)
  set_tests_properties(${target}.help PROPERTIES LABELS ${label} TIMEOUT 60)
endfunction()
