# Draws the built-in theme anew into a fresh folder and compares every file with the one
# shipped in data/: a change to the generator that is not committed with its output, or
# output that differs from run to run, fails here.
#   cmake -DGENERATOR=<theme-generator> -DDATA=<data folder> -DOUT=<scratch folder> -P RegeneratedTheme.cmake
foreach(variable GENERATOR DATA OUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/updates ${OUT}/theme)
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${GENERATOR} ${OUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The theme generator failed (${status})")
endif()

file(GLOB_RECURSE made RELATIVE ${OUT} ${OUT}/*)
list(SORT made)
if(NOT made)
    message(FATAL_ERROR "The theme generator wrote nothing")
endif()
set(differing "")
foreach(file IN LISTS made)
    if(NOT EXISTS ${DATA}/${file})
        list(APPEND differing "${file} (not in data/)")
        continue()
    endif()
    file(SHA256 ${OUT}/${file} drawn)
    file(SHA256 ${DATA}/${file} shipped)
    if(NOT drawn STREQUAL shipped)
        list(APPEND differing "${file}")
    endif()
endforeach()
if(differing)
    list(JOIN differing "\n  " text)
    message(FATAL_ERROR "The regenerated theme differs from data/ (run the regenerate-theme target and "
                        "commit what it writes, or find what makes the output change):\n  ${text}")
endif()
list(LENGTH made count)
message(STATUS "${count} theme files drawn as shipped")
