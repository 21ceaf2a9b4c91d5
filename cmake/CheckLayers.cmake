# Checks that the library's folders depend on each other in one direction only:
#   platform/  <-  image/  <-  bmp/, utilities/  <-  regions/  <-  export/ (the module),
#   c_library/  <-  tools/
# Each file's project includes, in quotes or angle brackets, are compared with the
# folders its own folder may use.
# Run with: cmake -DSOURCE_DIR=<project root> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

set(project_folders platform export image bmp utilities regions pyramids c_library tools tests bench
    examples)

# The layer a project path belongs to: its first folder.
function(layer_of path out)
    string(REGEX REPLACE "/.*" "" folder "${path}")
    set(${out} ${folder} PARENT_SCOPE)
endfunction()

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

set(problems "")
# Records every include of `file` whose layer is not among `layers`.
function(check file layers)
    project_includes(${SOURCE_DIR}/${file} included)
    foreach(header IN LISTS included)
        layer_of(${header} layer)
        if(NOT layer IN_LIST layers)
            list(APPEND problems "${file} includes ${header}")
        endif()
    endforeach()
    set(problems ${problems} PARENT_SCOPE)
endfunction()

# Each layer and the layers it may use, itself included.
set(rules
    "platform:platform"
    "image:platform,image"
    "bmp:platform,image,bmp"
    "utilities:platform,image,utilities"
    "regions:platform,image,bmp,regions"
    "pyramids:platform,image,bmp,regions,pyramids"
    "export:platform,image,bmp,regions,export"
    "c_library:platform,image,bmp,regions,pyramids,c_library"
    "tools:platform,image,bmp,utilities,regions,pyramids,export,tools")
foreach(rule IN LISTS rules)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
         ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp)
    if(NOT files)
        message(FATAL_ERROR "${folder}/ holds no sources")
    endif()
    foreach(file IN LISTS files)
        layer_of(${file} layer)
        if(layer STREQUAL folder)
            check(${file} "${allowed}")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " message)
    message(FATAL_ERROR "Includes against the direction of the layers:\n  ${message}")
endif()
message(STATUS "The layers depend on each other in one direction")
