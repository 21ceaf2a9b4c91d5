# zoro_shared_library(<target> <version script>): a shared library that shows its callers
# only the symbols it exports (on Windows those marked for export, the rest through the
# version script), versioned with SONAME 1, resolved whole when linked.
function(zoro_shared_library target version_script)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        # Beside each other, where bmptool, the hosts and the Python package's build copy
        # find them.
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    zoro_set_warnings(${target})
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
        return()
    endif()
    target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
    set_target_properties(${target} PROPERTIES SOVERSION 1)
    # Every symbol must resolve when the library is linked, not when a host loads it.
    # Sanitizer runtimes are only present in the host, so the check is left out there.
    if(NOT ZORO_SANITIZE)
        target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
endfunction()
