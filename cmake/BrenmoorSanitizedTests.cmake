# Unit-test programs that also run under AddressSanitizer and UndefinedBehaviorSanitizer: the
# sanitized build (build-asan, the exerciser's; scripts/test.sh makes it) builds them through the
# target sanitized_unit_tests, and the normal build's CTest runs each of their tests in a process
# of its own from there, named "sanitized." and the GoogleTest name, with the label "sanitize".
# Without the sanitized build each program is one test that skips (status 77) and says how to
# make it.
#
# PROGRAMS: the programs as tests/<folder>/<program>, each optionally followed by ":" and a
# GoogleTest filter of the tests that run sanitized (all of them without one).
function(brenmoor_sanitized_unit_tests)
    cmake_parse_arguments(ARG "" "" "PROGRAMS" ${ARGN})
    if(BRENMOOR_SANITIZE)
        add_custom_target(sanitized_unit_tests)
        foreach(entry IN LISTS ARG_PROGRAMS)
            string(REGEX REPLACE ":.*" "" program "${entry}")
            get_filename_component(name ${program} NAME)
            add_dependencies(sanitized_unit_tests ${name})
        endforeach()
        return()
    endif()

    set(BRENMOOR_SANITIZED_BUILD "${PROJECT_SOURCE_DIR}/build-asan"
        CACHE PATH "The sanitized build whose unit-test programs the sanitize tests run")
    set(executables "")
    foreach(entry IN LISTS ARG_PROGRAMS)
        list(APPEND executables "${BRENMOOR_SANITIZED_BUILD}/tests/${entry}")
    endforeach()
    # The tests are listed when CTest starts, as gtest_discover_tests does: the sanitized
    # programs are built after this configuration, by another build.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/sanitized_tests.cmake")
    file(WRITE "${script}"
         "set(_sanitized_executables \"${executables}\")\n"
         "set(_sanitized_cache \"${CMAKE_CURRENT_BINARY_DIR}/sanitized\")\n"
         "set(_sanitized_cmake \"${CMAKE_COMMAND}\")\n"
         "set(_sanitized_source \"${PROJECT_SOURCE_DIR}\")\n"
         "include(\"${PROJECT_SOURCE_DIR}/cmake/BrenmoorSanitizedTestList.cmake\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
