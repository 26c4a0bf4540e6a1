# The arrows between the source folders, checked at configure time on the link lines of the
# folder libraries and on every include of their files, their tests' and the tools': an arrow
# that points up or sideways fails the configuration, and so does a Qt Widgets header or library
# below src/ui.
#
# Each folder names the folders it may use; the folders of src/ui and src/app sit on top and
# may use any. A folder may always use itself.
set(_brenmoor_layers
    "texts:"
    "core:texts"
    "sound:"
    "hardware:core,texts"
    "prefs:core,texts,hardware"
    "race:core,texts,prefs,sound"
    "themes:core,texts,prefs,sound"
    "charts:core"
    "events:core,texts,prefs"
    "reports:core,texts,prefs,race,hardware,themes,charts,events,sound"
    "raceday:core,texts,prefs,race,hardware,themes,sound,reports"
    "ui/widgets:core,texts")

# tests/<folder> may use what src/<folder> reaches through the arrows (its library brings it to
# the test's link line), its own folder and tests/support. The shared fakes and fixtures of
# tests/support stand below the windows.
set(_brenmoor_test_support_uses "core,texts,prefs,hardware,race,sound")
# Tools kept with the source: what each may use.
set(_brenmoor_tool_layers "tools/theme-generator:themes,core,texts,prefs,sound")
# Files of a headless folder that make widgets all the same: the window tests' main, and one
# test that drives a real line edit through the key filter.
set(_brenmoor_widget_files
    "tests/support/TestMain.cpp"
    "tests/core/AllowedTextFilter_test.cpp")

# The folder a project path stands for: "ui/main/X.h" -> ui/main, "race/X.h" -> race.
function(_brenmoor_folder_of path result)
    if(path MATCHES "^ui/([a-z]+)/")
        set(${result} "ui/${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(path MATCHES "^([a-z]+)/")
        set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${result} "" PARENT_SCOPE)
    endif()
endfunction()

# The folder a file of the project lies in, in the names the rules use: a source folder
# ("race", "ui/main"), "tests/support", "tests/<folder>" or "tools/<tool>"; empty outside them.
function(_brenmoor_owner_of file result)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
    set(owner "")
    if(rel MATCHES "^src/(.*)$")
        _brenmoor_folder_of("${CMAKE_MATCH_1}" owner)
    elseif(rel MATCHES "^tests/support/")
        set(owner "tests/support")
    elseif(rel MATCHES "^tests/(ui/[a-z]+)/")
        set(owner "tests/${CMAKE_MATCH_1}")
    elseif(rel MATCHES "^tests/([a-z]+)/")
        set(owner "tests/${CMAKE_MATCH_1}")
    elseif(rel MATCHES "^tools/([a-z-]+)/")
        set(owner "tools/${CMAKE_MATCH_1}")
    endif()
    set(${result} "${owner}" PARENT_SCOPE)
endfunction()

# The names of Qt Widgets' headers ("QWidget", "qwidget.h", ...), from its include folder;
# less the few that Qt Gui has too (qaction.h and the like moved there).
function(_brenmoor_widget_headers result)
    get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    set(names "")
    set(elsewhere "")
    foreach(dir IN LISTS dirs)
        if(NOT IS_DIRECTORY "${dir}")
            continue()
        endif()
        file(GLOB found RELATIVE ${dir} ${dir}/*)
        if(dir MATCHES "/QtWidgets$")
            list(APPEND names ${found})
        elseif(dir MATCHES "/Qt(Gui|Core)$")
            list(APPEND elsewhere ${found})
        endif()
    endforeach()
    if(NOT names)
        message(FATAL_ERROR "The Qt Widgets headers were not found: the layer check cannot tell them")
    endif()
    if(elsewhere)
        list(REMOVE_ITEM names ${elsewhere})
    endif()
    set(${result} "${names}" PARENT_SCOPE)
endfunction()

# Checks every include of the files against the folders `allowed` (and widgets when
# `widgets` is true). An include is looked up as the compiler does: beside the file for the
# quoted form, then in src/ and, for tests, tests/support; what is found in the project must
# lie in an allowed folder, and what is not is a library header, which may not be a widget one.
function(_brenmoor_check_files files allowed widgets widget_headers faults_var)
    set(faults ${${faults_var}})
    foreach(file IN LISTS files)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
        get_filename_component(here ${file} DIRECTORY)
        set(search ${PROJECT_SOURCE_DIR}/src)
        if(rel MATCHES "^tests/")
            list(APPEND search ${PROJECT_SOURCE_DIR}/tests/support)
        endif()
        set(widgets_here ${widgets})
        if(rel IN_LIST _brenmoor_widget_files)
            set(widgets_here TRUE)
        endif()
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
                continue()
            endif()
            set(form "${CMAKE_MATCH_1}")
            set(header "${CMAKE_MATCH_2}")
            set(found "")
            if(form STREQUAL "\"" AND EXISTS "${here}/${header}")
                set(found "${here}/${header}")
            else()
                foreach(dir IN LISTS search)
                    if(NOT found AND EXISTS "${dir}/${header}")
                        set(found "${dir}/${header}")
                    endif()
                endforeach()
            endif()
            if(found)
                get_filename_component(found "${found}" ABSOLUTE)
                _brenmoor_owner_of("${found}" used)
                if(NOT used IN_LIST allowed)
                    list(APPEND faults "${rel} includes ${header}, which lies in ${used}")
                endif()
            elseif(NOT widgets_here)
                get_filename_component(name "${header}" NAME)
                if(header MATCHES "^QtWidgets/" OR name IN_LIST widget_headers)
                    list(APPEND faults "${rel} includes ${header}: no widgets below src/ui")
                endif()
            endif()
        endforeach()
    endforeach()
    set(${faults_var} ${faults} PARENT_SCOPE)
endfunction()

# The folders an entry "folder:a,b" allows: the listed ones and the folder itself.
function(_brenmoor_parse_entry entry folder_var allowed_var)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    set(allowed "")
    list(LENGTH parts n)
    if(n GREATER 1)
        list(GET parts 1 allowed)
        string(REPLACE "," ";" allowed "${allowed}")
    endif()
    list(APPEND allowed ${folder})
    set(${folder_var} ${folder} PARENT_SCOPE)
    set(${allowed_var} ${allowed} PARENT_SCOPE)
endfunction()

# Every folder an entry's folder reaches through the arrows, itself included: what its library
# brings to the link line of a test.
function(_brenmoor_reach folder result)
    set(reached ${folder})
    set(todo ${folder})
    while(todo)
        list(POP_FRONT todo current)
        foreach(entry IN LISTS _brenmoor_layers)
            _brenmoor_parse_entry("${entry}" name allowed)
            if(name STREQUAL current)
                foreach(next IN LISTS allowed)
                    if(NOT next IN_LIST reached)
                        list(APPEND reached ${next})
                        list(APPEND todo ${next})
                    endif()
                endforeach()
            endif()
        endforeach()
    endwhile()
    set(${result} ${reached} PARENT_SCOPE)
endfunction()

function(_brenmoor_files_in dir recurse result)
    if(recurse)
        file(GLOB_RECURSE files ${dir}/*.cpp ${dir}/*.h ${dir}/*.inc)
    else()
        file(GLOB files ${dir}/*.cpp ${dir}/*.h ${dir}/*.inc)
    endif()
    set(${result} "${files}" PARENT_SCOPE)
endfunction()

function(brenmoor_check_layers)
    set(faults "")
    _brenmoor_widget_headers(widget_headers)
    string(REPLACE "," ";" support_uses "${_brenmoor_test_support_uses}")
    foreach(entry IN LISTS _brenmoor_layers)
        _brenmoor_parse_entry("${entry}" folder allowed)

        # The link line of the folder's library, PUBLIC and PRIVATE.
        string(REPLACE "/" "_" target "brenmoor_${folder}")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT links)
            set(links "")
        endif()
        foreach(lib IN LISTS links)
            if(lib MATCHES "Widgets" AND NOT folder MATCHES "^ui/")
                list(APPEND faults "${target} links ${lib}: no widgets below src/ui")
            elseif(lib MATCHES "^brenmoor_(.+)$")
                string(REGEX REPLACE "^ui_" "ui/" used "${CMAKE_MATCH_1}")
                if(NOT used IN_LIST allowed)
                    list(APPEND faults "${target} links ${lib}")
                endif()
            endif()
        endforeach()

        set(widgets FALSE)
        if(folder MATCHES "^ui/")
            set(widgets TRUE)
        endif()
        _brenmoor_files_in(${PROJECT_SOURCE_DIR}/src/${folder} FALSE files)
        _brenmoor_check_files("${files}" "${allowed}" ${widgets} "${widget_headers}" faults)

        # Its tests: what the folder's library brings along, plus the shared fakes.
        _brenmoor_reach(${folder} reached)
        set(test_allowed ${reached} tests/${folder} tests/support)
        if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${folder})
            _brenmoor_files_in(${PROJECT_SOURCE_DIR}/tests/${folder} FALSE files)
            _brenmoor_check_files("${files}" "${test_allowed}" ${widgets} "${widget_headers}" faults)
        endif()
    endforeach()

    # The shared fakes and fixtures stand below the windows.
    _brenmoor_files_in(${PROJECT_SOURCE_DIR}/tests/support FALSE files)
    _brenmoor_check_files("${files}" "${support_uses};tests/support" FALSE "${widget_headers}" faults)

    foreach(entry IN LISTS _brenmoor_tool_layers)
        _brenmoor_parse_entry("${entry}" folder allowed)
        _brenmoor_files_in(${PROJECT_SOURCE_DIR}/${folder} TRUE files)
        _brenmoor_check_files("${files}" "${allowed}" FALSE "${widget_headers}" faults)
    endforeach()

    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Arrows between the source folders that point up or sideways "
                            "(cmake/BrenmoorLayers.cmake lists the allowed ones):\n  ${text}")
    endif()
endfunction()
