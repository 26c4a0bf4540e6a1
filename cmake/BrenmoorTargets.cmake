# One static library per source folder; sources are picked up by glob so that
# adding a file needs no edit here. A folder compiles as one unit (unity build), so the Qt
# headers are read once a folder: names local to a file (anonymous namespace, static) must
# differ between the files of a folder.
function(brenmoor_add_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# A program of the tests: the support library's main(), and moc only when one of its files
# declares a Qt class. Test code is built for a quick compile (-Og, line tables only): the
# libraries under test keep the build's own optimisation.
function(_brenmoor_test_program name widgets)
    set(sources ${ARGN})
    add_executable(${name} ${sources})
    if(widgets)
        target_link_libraries(${name} PRIVATE brenmoor_testsupport_widgets)
    endif()
    # Each folder's tests compile as one unit (unity build): the Qt and GoogleTest headers are
    # read once a folder, not once a file. Fixtures in a file's anonymous namespace are then
    # "from a header" to GCC, which warns for nothing here.
    target_compile_options(${name} PRIVATE -Og -g1 -Wno-subobject-linkage)
    set(needs_moc OFF)
    foreach(src IN LISTS sources)
        file(STRINGS ${src} moc_lines REGEX "Q_OBJECT|Q_GADGET")
        if(moc_lines)
            set(needs_moc ON)
        endif()
    endforeach()
    set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc} UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
endfunction()

# One GoogleTest program per tests/<folder>, named after the folder (tests/ui/widgets ->
# ui_widgets_tests), from all its *_test.cpp files; CTest lists each test by its GoogleTest name,
# so `ctest -R Suite.Name` picks single tests. One benchmark program per *_bench.cpp.
# WIDGETS: the folder's tests make widgets and get a QApplication; WIDGET_TESTS names single
# test files of a headless folder that do: they form a second program, <folder>_widget_tests.
# All others link no Qt Widgets. SOURCES: files beside the tests that the program compiles too.
# ALONE names test files that change the process for all its tests (its environment, say): each
# is a program of its own, named after the file.
# The program's target name is left in BRENMOOR_TEST_PROGRAM for the folder's own settings.
function(brenmoor_add_folder_tests)
    cmake_parse_arguments(ARG "WIDGETS" "" "LIBS;WIDGET_TESTS;SOURCES;ALONE" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" folder "${folder}")
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    set(plain "")
    set(widget "")
    set(programs "")
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        if(name IN_LIST ARG_ALONE)
            _brenmoor_test_program(${name} "${ARG_WIDGETS}" ${src})
            list(APPEND programs ${name})
        elseif(name IN_LIST ARG_WIDGET_TESTS)
            list(APPEND widget ${src})
        else()
            list(APPEND plain ${src})
        endif()
    endforeach()
    if(plain)
        _brenmoor_test_program(${folder}_tests "${ARG_WIDGETS}" ${plain} ${ARG_SOURCES})
        list(APPEND programs ${folder}_tests)
    endif()
    if(widget)
        _brenmoor_test_program(${folder}_widget_tests ON ${widget})
        list(APPEND programs ${folder}_widget_tests)
    endif()
    foreach(program IN LISTS programs)
        target_link_libraries(${program} PRIVATE brenmoor_testsupport ${ARG_LIBS})
        target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        gtest_discover_tests(${program}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENMOOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                       TIMEOUT 120)
    endforeach()
    set(BRENMOOR_TEST_PROGRAM ${folder}_tests PARENT_SCOPE)

    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    foreach(src IN LISTS benches)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE brenmoor_testsupport ${ARG_LIBS} benchmark::benchmark)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        set_target_properties(${name} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks
            AUTOMOC OFF)
    endforeach()
endfunction()
