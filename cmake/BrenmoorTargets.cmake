# One static library per source folder; sources are picked up by glob so that
# adding a file needs no edit here.
function(brenmoor_add_library name)
    cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# One GoogleTest executable per tests/<folder>/*_test.cpp, one benchmark per *_bench.cpp.
# WIDGETS: the folder's tests make widgets and get a QApplication; WIDGET_TESTS names single
# tests of a headless folder that do. All others link no Qt Widgets.
function(brenmoor_add_folder_tests)
    cmake_parse_arguments(ARG "WIDGETS" "" "LIBS;WIDGET_TESTS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        if(ARG_WIDGETS OR name IN_LIST ARG_WIDGET_TESTS)
            target_link_libraries(${name} PRIVATE brenmoor_testsupport_widgets)
        endif()
        target_link_libraries(${name} PRIVATE brenmoor_testsupport ${ARG_LIBS})
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BRENMOOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                       TIMEOUT 120)
    endforeach()
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
    foreach(src IN LISTS benches)
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        target_link_libraries(${name} PRIVATE brenmoor_testsupport ${ARG_LIBS} benchmark::benchmark)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
    endforeach()
endfunction()
