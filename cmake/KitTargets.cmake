# Helpers shared by every folder of the kit.
#
# kit_deliverable(<target> EXPORTS <list-file> LABELS <label>... [SUBSET] [INCLUDE_DIR <dir>])
#   Turns a shared library target into a deliverable: hidden visibility, a
#   linker version script that exports exactly the names in <list-file> (one
#   name a line, '#' starts a comment), an export-list test, and install rules
#   for the library, its public headers, the CMake package and a pkg-config file.
#   SUBSET: the test only checks that what is exported is in the list (for a
#   deliverable whose exports are still being written).
#
# kit_add_gtest(<target> SOURCES <src>... LIBS <lib>... LABELS <label> [TIMEOUT <s>]
#               [TEST_PREFIX <prefix>])
#   A GoogleTest executable whose cases each run as their own CTest test, in
#   their own process, so process-wide library state never leaks between cases.

include_guard(GLOBAL)

set(KIT_EXPORT_SET clientkitTargets)
set_property(GLOBAL PROPERTY KIT_HAS_EXPORTS OFF)

function(kit_deliverable target)
  cmake_parse_arguments(ARG "SUBSET;PROGRAM" "EXPORTS;INCLUDE_DIR;DESTINATION" "LABELS" ${ARGN})
  get_target_property(type ${target} TYPE)

  if(NOT ARG_PROGRAM)
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()

  if(type STREQUAL "SHARED_LIBRARY" AND ARG_EXPORTS)
    get_filename_component(list_file ${ARG_EXPORTS} ABSOLUTE)
    file(STRINGS ${list_file} lines)
    set(script "{\n  global:\n")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      string(STRIP "${line}" line)
      if(line)
        string(APPEND script "    ${line};\n")
      endif()
    endforeach()
    string(APPEND script "  local: *;\n};\n")
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    file(CONFIGURE OUTPUT ${map} CONTENT "${script}")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map} ${list_file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})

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

  if(ARG_INCLUDE_DIR)
    get_filename_component(inc ${ARG_INCLUDE_DIR} ABSOLUTE)
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${inc}>
                                                $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    install(DIRECTORY ${inc}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()

  if(ARG_PROGRAM)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    return()
  endif()

  set(dest ${CMAKE_INSTALL_LIBDIR})
  if(ARG_DESTINATION)
    set(dest ${ARG_DESTINATION})
  endif()
  install(TARGETS ${target} EXPORT ${KIT_EXPORT_SET}
          LIBRARY DESTINATION ${dest} ARCHIVE DESTINATION ${dest}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL PROPERTY KIT_HAS_EXPORTS ON)

  if(type STREQUAL "SHARED_LIBRARY")
    get_target_property(out ${target} OUTPUT_NAME)
    if(NOT out)
      set(out ${target})
    endif()
    set(KIT_PC_NAME ${out})
    set(KIT_PC_LIBDIR ${dest})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/kit.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${out}.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${out}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()
endfunction()

function(kit_add_gtest target)
  cmake_parse_arguments(ARG "" "TIMEOUT;TEST_PREFIX" "SOURCES;LIBS;LABELS" ${ARGN})
  # Discovered tests carry one label (the property list cannot hold more);
  # ctest -L takes a regular expression, so related labels share a prefix.
  list(GET ARG_LABELS 0 ARG_LABEL)
  if(NOT KIT_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                          Threads::Threads)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${ARG_TEST_PREFIX}"
                       PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

function(kit_finish_install)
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
endfunction()
