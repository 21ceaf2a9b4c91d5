# Checks that the library's folders depend on each other in one direction only:
#   platform (part of export/)  <-  image/  <-  bmp/  <-  export/ crop, tools/
#                                    image/  <-  utilities/
# Each file's project includes are compared with the folders its layer may use.
# Run with: cmake -DSOURCE_DIR=<project root> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(platform_files
    allocation file_stream replace_on_close runtime_calls skip_bytes wide_text write_limit
    system_files system_files_posix system_files_windows stream_state platform byte_order)
set(platform_headers "export/platform.h;export/system_files.h;export/stream_state.h;export/byte_order.h")

# The project headers a file includes, as written between the quotes.
function(project_includes file out)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    set(found "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
        list(APPEND found ${header})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Fails for every include of `file` that is neither a platform header nor in `folders`.
set(problems "")
function(check file folders)
    project_includes(${SOURCE_DIR}/${file} headers)
    foreach(header IN LISTS headers)
        if(header IN_LIST platform_headers)
            continue()
        endif()
        string(REGEX REPLACE "/.*" "" folder "${header}")
        if(NOT folder IN_LIST folders)
            list(APPEND problems "${file} includes ${header}")
        endif()
    endforeach()
    set(problems ${problems} PARENT_SCOPE)
endfunction()

file(GLOB export_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/export/*.h ${SOURCE_DIR}/export/*.cpp)
foreach(file IN LISTS export_files)
    get_filename_component(name ${file} NAME_WE)
    if(name IN_LIST platform_files)
        check(${file} "")
    endif()
endforeach()

foreach(layer IN ITEMS "image:image" "bmp:image;bmp" "utilities:image;utilities")
    string(REPLACE ":" ";" parts "${layer}")
    list(POP_FRONT parts folder)
    file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    if(NOT files)
        list(APPEND problems "${folder}/ holds no sources")
    endif()
    foreach(file IN LISTS files)
        check(${file} "${parts}")
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " message)
    message(FATAL_ERROR "Includes against the direction of the layers:\n  ${message}")
endif()
message(STATUS "The layers depend on each other in one direction")
