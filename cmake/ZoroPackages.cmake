# Debian packages, one for each install component, in the split Debian gives libraries:
#
#   libzoro2             runtime  the C library, named after its SONAME
#   libzororazoradode1   module   the module with BMPCrop, likewise
#   libzoro-dev          dev      headers, the static C++ library, the link names, the
#                                 CMake and pkg-config packages
#   bmptool              tool     bmptool, its manual page and its bash completion
#   python3-zoro         python   the Python package, over libzoro2
#   zoro-pyramid-viewer  viewer   the pyramid page's viewer, where the build fetched it
#
# Made from the deb preset, which installs to /usr: cmake --workflow --preset deb, or
# cpack -G DEB in its build folder. Dependencies on the system's libraries come from
# dpkg-shlibdeps; those on each other are exact versions, since the packages are built
# together.
if(WIN32 OR CMAKE_CROSSCOMPILING)
    return()
endif()

# The deb preset asks for the tools cpack will need, so that a missing one stops the
# configure with its Debian package named, not the packaging step at the end.
option(ZORO_DEB_PACKAGES "Check for the tools that cpack's Debian packages need" OFF)
if(ZORO_DEB_PACKAGES)
    include(RequireProgram)
    zoro_require_program(ZORO_FILE file file)
    zoro_require_program(ZORO_DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)
endif()

set(zoro_deb_version ${PROJECT_VERSION})
string(REGEX MATCH "^[0-9]+" zoro_c_soversion "${ZORO_C_VERSION}")
set(zoro_deb_runtime libzoro${zoro_c_soversion})
set(zoro_deb_module libzororazoradode1)
set(zoro_deb_viewer zoro-pyramid-viewer)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zororazoradode)
set(CPACK_PACKAGE_VERSION ${zoro_deb_version})
set(CPACK_PACKAGE_CONTACT "ZororazORADode developers <zoro@zororazoradode.invalid>")
# Each package's first line of description is its own summary, not the project's.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries' shlibs files, so that packages built against them depend on them, and the
# ldconfig trigger that comes with them.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_COMPONENTS_ALL runtime module dev tool python)
if(ZORO_VIEWER)
    list(APPEND CPACK_COMPONENTS_ALL viewer)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${zoro_deb_runtime})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The linker's cache is brought up to date by dpkg's trigger, once for all packages.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "BMP crops, regions, thumbnails, tiles and pyramids: the C library\n\
libzoro cuts, reads and reduces any part of a Windows bitmap file of any\n\
size in one pass with memory bounded by the request, and says why when it\n\
cannot.")

set(CPACK_DEBIAN_MODULE_PACKAGE_NAME ${zoro_deb_module})
set(CPACK_DEBIAN_MODULE_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_MODULE_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_COMPONENT_MODULE_DESCRIPTION
    "BMP crops: the module with BMPCrop\n\
The shared module host applications load to cut a rectangle out of a BMP\n\
file into a new 24-bit BMP file.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzoro-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The CMake package names both shared libraries, and CMake refuses a package whose files
# are missing.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${zoro_deb_runtime} (= ${zoro_deb_version}), ${zoro_deb_module} (= ${zoro_deb_version})")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "BMP crops, regions, thumbnails, tiles and pyramids: development files\n\
The C library's header zoro.h, the static C++17 library with its headers,\n\
and the pkg-config (zoro, ZororazORADode) and CMake\n\
(find_package(ZororazORADode)) packages.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME bmptool)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
# bmptool loads the module by name, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${zoro_deb_module} (= ${zoro_deb_version})")
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS ${zoro_deb_viewer})
set(CPACK_COMPONENT_TOOL_DESCRIPTION
    "BMP crops, tiles, thumbnails and pyramids from the command line\n\
bmptool crops, converts, rescales, tiles and reduces Windows bitmap files of\n\
any size, and makes zoomable tile pyramids (DeepZoom or z/y/x) with a viewer\n\
page.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zoro)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# ctypes loads the library: no Python extension for dpkg-shlibdeps to read.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, ${zoro_deb_runtime} (= ${zoro_deb_version})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy, ${zoro_deb_viewer}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/python3-zoro/postinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/python3-zoro/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
    "BMP crops, regions, thumbnails, tiles and pyramids for Python 3\n\
The zoro package: regions and thumbnails of BMP files of any size as NumPy\n\
arrays, crops, tiles and pyramids, and lazy Dask arrays read chunk by chunk.")

set(CPACK_DEBIAN_VIEWER_PACKAGE_NAME ${zoro_deb_viewer})
set(CPACK_DEBIAN_VIEWER_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_VIEWER_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_VIEWER_DESCRIPTION
    "Viewer for the pages of bmptool's tile pyramids\n\
OpenSeadragon, which the page that bmptool pyramid --viewer and zoro.pyramid\n\
write copies beside itself to show the pyramid in a browser.")

# Each package's copyright and changelog, in /usr/share/doc/<package> as Debian has them;
# installed only by a component's own install, as cpack's is, not by cmake --install.
find_program(ZORO_GZIP gzip)
if(ZORO_GZIP)
    set(zoro_deb_docs ${PROJECT_BINARY_DIR}/debian)
    string(TIMESTAMP zoro_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${zoro_deb_docs}/changelog @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${zoro_deb_docs}/copyright @ONLY)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/viewer-copyright zoro_viewer_copyright)
    file(READ ${zoro_deb_docs}/copyright zoro_copyright)
    file(WRITE ${zoro_deb_docs}/viewer/copyright "${zoro_copyright}${zoro_viewer_copyright}")
    add_custom_command(OUTPUT ${zoro_deb_docs}/changelog.gz
        COMMAND ${ZORO_GZIP} -9nc ${zoro_deb_docs}/changelog > ${zoro_deb_docs}/changelog.gz
        DEPENDS ${zoro_deb_docs}/changelog
        VERBATIM)
    add_custom_target(zoro_deb_changelog ALL DEPENDS ${zoro_deb_docs}/changelog.gz)
    foreach(component IN LISTS CPACK_COMPONENTS_ALL)
        string(TOUPPER ${component} upper)
        set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
        set(copyright ${zoro_deb_docs}/copyright)
        if(component STREQUAL viewer)
            set(copyright ${zoro_deb_docs}/viewer/copyright)
        endif()
        install(FILES ${copyright} ${zoro_deb_docs}/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
                COMPONENT ${component}
                EXCLUDE_FROM_ALL)
    endforeach()
endif()

include(CPack)
