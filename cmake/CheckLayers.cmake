# Checks that the library's folders depend on each other in one direction only:
#   platform (export/ but the module's own files)  <-  image/  <-  bmp/, utilities/
#   <-  the crop and the exported function in export/, tools/
# Each file's project includes, in quotes or angle brackets, are compared with the
# folders its layer may use.
# Run with: cmake -DSOURCE_DIR=<project root> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

# The files of export/ above the platform layer; every other file there is platform, so
# that a new one is checked as such until it is named here.
set(module_files bmp_crop crop_bitmap module_main)
# The platform headers the other layers may include; the rest are the platform's own.
set(public_platform_headers export/platform.h export/byte_order.h)
set(project_folders export image bmp utilities tools tests bench examples)

# The project headers a file includes, as written between the quotes or brackets.
function(project_includes file out)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    set(found "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header
                             "${line}")
        string(REGEX REPLACE "/.*" "" folder "${header}")
        if(folder IN_LIST project_folders AND NOT folder STREQUAL header)
            list(APPEND found ${header})
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Records every include of `file` that is in none of `folders` and is not one of the
# `headers` allowed by name.
set(problems "")
function(check file folders headers)
    project_includes(${SOURCE_DIR}/${file} included)
    foreach(header IN LISTS included)
        string(REGEX REPLACE "/.*" "" folder "${header}")
        if(NOT header IN_LIST headers AND NOT folder IN_LIST folders)
            list(APPEND problems "${file} includes ${header}")
        endif()
    endforeach()
    set(problems ${problems} PARENT_SCOPE)
endfunction()

function(sources_of folder out)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
         ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp)
    if(NOT files)
        message(FATAL_ERROR "${folder}/ holds no sources")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# The platform layer may include its own headers only.
sources_of(export export_files)
set(platform_files "")
foreach(file IN LISTS export_files)
    get_filename_component(name ${file} NAME_WE)
    if(NOT name IN_LIST module_files)
        list(APPEND platform_files ${file})
    endif()
endforeach()
foreach(file IN LISTS platform_files)
    check(${file} "" "${platform_files}")
endforeach()

foreach(layer IN ITEMS "image:image" "bmp:image;bmp" "utilities:image;utilities")
    string(REPLACE ":" ";" parts "${layer}")
    list(POP_FRONT parts folder)
    sources_of(${folder} files)
    foreach(file IN LISTS files)
        check(${file} "${parts}" "${public_platform_headers}")
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " message)
    message(FATAL_ERROR "Includes against the direction of the layers:\n  ${message}")
endif()
message(STATUS "The layers depend on each other in one direction")
