# The arrows between the source folders, checked at configure time on the link lines of the
# folder libraries and on the project includes of their files: an arrow that points up or
# sideways fails the configuration, and so does Qt Widgets below src/ui.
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
    "raceday:core,texts,prefs,race,hardware,themes,sound"
    "ui/widgets:core,texts")

# The folder a project include or a library name stands for: "ui/main/X.h" -> ui/main.
function(_brenmoor_folder_of path result)
    if(path MATCHES "^ui/([a-z]+)/")
        set(${result} "ui/${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(path MATCHES "^([a-z]+)/")
        set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${result} "" PARENT_SCOPE)
    endif()
endfunction()

function(brenmoor_check_layers)
    set(faults "")
    foreach(entry IN LISTS _brenmoor_layers)
        string(REPLACE ":" ";" parts "${entry}")
        list(GET parts 0 folder)
        set(allowed "")
        list(LENGTH parts n)
        if(n GREATER 1)
            list(GET parts 1 allowed)
            string(REPLACE "," ";" allowed "${allowed}")
        endif()
        list(APPEND allowed ${folder})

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

        # The project includes of the folder's files.
        file(GLOB files ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
        foreach(file IN LISTS files)
            file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
                _brenmoor_folder_of("${header}" used)
                if(used AND NOT used IN_LIST allowed)
                    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
                    list(APPEND faults "${rel} includes \"${header}\"")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(faults)
        list(JOIN faults "\n  " text)
        message(FATAL_ERROR "Arrows between the source folders that point up or sideways "
                            "(cmake/BrenmoorLayers.cmake lists the allowed ones):\n  ${text}")
    endif()
endfunction()
