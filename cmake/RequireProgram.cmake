# Finds a program that a preset cannot do without, or stops with a message naming the
# Debian package that has it, before CMake's own checks fail less clearly.
macro(zoro_require_program variable program package)
    find_program(${variable} NAMES ${program} ${ARGN})
    if(NOT ${variable})
        message(FATAL_ERROR "${program} not found: install the Debian package ${package}")
    endif()
endmacro()
