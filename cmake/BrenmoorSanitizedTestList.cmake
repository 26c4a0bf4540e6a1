# Run by CTest as it starts (see BrenmoorSanitizedTests.cmake): adds one test for each GoogleTest
# test of each sanitized program. A program's list is asked of it once per build of it and kept
# beside this build's tests.

foreach(_entry IN LISTS _sanitized_executables)
    # "<program>:<filter>" runs only the tests the filter names.
    set(_filter "*")
    set(_exe "${_entry}")
    if(_entry MATCHES "^(.*):([^:/]+)$")
        set(_exe "${CMAKE_MATCH_1}")
        set(_filter "${CMAKE_MATCH_2}")
    endif()
    get_filename_component(_name "${_exe}" NAME)
    if(NOT EXISTS "${_exe}")
        add_test("sanitized.${_name}" sh -c
                 "echo \"no sanitized ${_name} at $0: build it with cmake --build build-asan --target sanitized_unit_tests (scripts/test.sh configures build-asan)\"; exit 77"
                 "${_exe}")
        set_tests_properties("sanitized.${_name}" PROPERTIES LABELS sanitize SKIP_RETURN_CODE 77)
        continue()
    endif()

    set(_list "${_sanitized_cache}/${_name}.tests")
    file(TIMESTAMP "${_exe}" _built "%s" UTC)
    string(APPEND _built " ${_filter}")
    set(_listed "")
    if(EXISTS "${_list}.built")
        file(READ "${_list}.built" _listed)
    endif()
    if(NOT EXISTS "${_list}" OR NOT _listed STREQUAL _built)
        execute_process(COMMAND "${_sanitized_cmake}" -E env QT_QPA_PLATFORM=offscreen "${_exe}" --gtest_list_tests
                                "--gtest_filter=${_filter}"
                        OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
        if(NOT _rc EQUAL 0)
            # A program that cannot even list its tests fails one test that shows why.
            file(REMOVE "${_list}")
            string(REPLACE ";" "," _err "${_err}")
            add_test("sanitized.${_name}" sh -c "printf '%s\\n' \"$1\"; exit 1" sh "${_exe} --gtest_list_tests: ${_err}")
            set_tests_properties("sanitized.${_name}" PROPERTIES LABELS sanitize)
            continue()
        endif()
        # Suites start at the line's start and end with a dot, tests are indented; the comments
        # of value-parameterised tests (which may hold anything) go first.
        string(REGEX REPLACE "  #[^\n]*" "" _out "${_out}")
        string(REGEX REPLACE "[][;]" "" _out "${_out}")
        string(REPLACE "\n" ";" _lines "${_out}")
        set(_tests "")
        set(_suite "")
        foreach(_line IN LISTS _lines)
            if(_line MATCHES "^([^ ].*\\.)$")
                set(_suite "${CMAKE_MATCH_1}")
            elseif(_line MATCHES "^  +([^ ]+)" AND _suite)
                set(_test "${_suite}${CMAKE_MATCH_1}")
                if(NOT _test MATCHES "(^|[./])DISABLED_")
                    string(APPEND _tests "${_test}\n")
                endif()
            endif()
        endforeach()
        file(WRITE "${_list}" "${_tests}")
        file(WRITE "${_list}.built" "${_built}")
    endif()

    get_filename_component(_dir "${_exe}" DIRECTORY)
    file(STRINGS "${_list}" _tests)
    foreach(_test IN LISTS _tests)
        add_test("sanitized.${_test}" "${_exe}" "--gtest_filter=${_test}")
        set_tests_properties("sanitized.${_test}" PROPERTIES
            LABELS sanitize
            WORKING_DIRECTORY "${_dir}"
            TIMEOUT 300
            SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENMOOR_SOURCE_DIR=${_sanitized_source};UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${_sanitized_source}/tests/support/LeakSuppressions.txt:print_suppressions=0")
    endforeach()
endforeach()
