# The viewer of the pyramid's page: the one npm package that pyramids/viewer/package-lock.json
# pins, fetched with `npm ci` at build time into the build tree (the source tree stays
# clean), where bmptool finds it beside itself; installed in <datadir>/zoro/openseadragon.
# Only its script, its button images and its licence are kept.
#
# Included, this file declares the option ZORO_VIEWER and the target zoro_viewer, which runs
# this same file as a script (cmake -P) to fetch. The fetch never fails the build: without
# the network (or without npm) the build goes on without the viewer and says so, and
# `bmptool pyramid --viewer` then says how to get it.

if(CMAKE_SCRIPT_MODE_FILE)
    # -DPACKAGE=<folder of package.json> -DWORK=<npm's folder> -DVIEWER=<the viewer's
    # folder> -DNPM=<npm> -DSTAMP=<file touched once tried>
    file(REMOVE_RECURSE "${VIEWER}" "${VIEWER}.partial")
    file(MAKE_DIRECTORY "${WORK}")
    file(COPY "${PACKAGE}/package.json" "${PACKAGE}/package-lock.json" DESTINATION "${WORK}")
    # Few retries: an offline build should not wait minutes for a registry it cannot reach.
    execute_process(
        COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund --prefer-offline
                --fetch-retries=1 --fetch-timeout=60000 --loglevel=error
        WORKING_DIRECTORY "${WORK}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE said
        ERROR_VARIABLE said
        TIMEOUT 600)
    set(package "${WORK}/node_modules/openseadragon")
    if(NOT result EQUAL 0 OR NOT EXISTS "${package}/build/openseadragon/openseadragon.min.js")
        # npm's first lines say why; the rest is its stack.
        string(REGEX MATCH "^[^\n]*\n?[^\n]*\n?[^\n]*" said "${said}")
        string(STRIP "${said}" said)
        message("The pyramid page's viewer could not be fetched (npm ci: ${result}); building "
                "without it, so bmptool pyramid --viewer will refuse. To try again, remove "
                "${STAMP} and build. npm said:\n${said}")
        file(TOUCH "${STAMP}")
        return()
    endif()
    file(COPY "${package}/build/openseadragon/openseadragon.min.js"
              "${package}/build/openseadragon/images" "${package}/LICENSE.txt"
         DESTINATION "${VIEWER}.partial")
    # Whole or not at all: bmptool looks for the folder, not for each file.
    file(RENAME "${VIEWER}.partial" "${VIEWER}")
    file(TOUCH "${STAMP}")
    return()
endif()

find_program(ZORO_NPM npm)
# Sanitized and cross builds test the library, not the page; they leave the viewer out.
set(zoro_viewer_default OFF)
if(ZORO_NPM AND NOT CMAKE_CROSSCOMPILING AND NOT ZORO_SANITIZE)
    set(zoro_viewer_default ON)
endif()
option(ZORO_VIEWER "Fetch the pyramid page's viewer with npm at build time" ${zoro_viewer_default})

# Beside bmptool in the build tree, and where an install puts it.
set(ZORO_VIEWER_BUILD_DIR ${PROJECT_BINARY_DIR}/openseadragon)
set(ZORO_VIEWER_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/zoro/openseadragon)
# The installed one from an installed program's folder, as bmptool looks for it.
file(RELATIVE_PATH ZORO_VIEWER_FROM_BINDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${ZORO_VIEWER_INSTALL_DIR})

if(NOT ZORO_NPM AND (ZORO_VIEWER OR NOT (CMAKE_CROSSCOMPILING OR ZORO_SANITIZE)))
    message(STATUS "npm not found: no viewer for the pyramid's page (Debian: nodejs; once "
                   "installed, configure again with -DZORO_VIEWER=ON)")
elseif(ZORO_VIEWER)
    set(zoro_viewer_package ${PROJECT_SOURCE_DIR}/pyramids/viewer)
    set(zoro_viewer_stamp ${PROJECT_BINARY_DIR}/viewer-npm/fetched.stamp)
    add_custom_command(
        OUTPUT ${zoro_viewer_stamp}
        COMMAND ${CMAKE_COMMAND} -DPACKAGE=${zoro_viewer_package}
                -DWORK=${PROJECT_BINARY_DIR}/viewer-npm -DVIEWER=${ZORO_VIEWER_BUILD_DIR}
                -DNPM=${ZORO_NPM} -DSTAMP=${zoro_viewer_stamp} -P ${CMAKE_CURRENT_LIST_FILE}
        DEPENDS ${zoro_viewer_package}/package.json ${zoro_viewer_package}/package-lock.json
                ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Fetching the pyramid page's viewer (npm ci)"
        VERBATIM)
    add_custom_target(zoro_viewer ALL DEPENDS ${zoro_viewer_stamp})
    install(DIRECTORY ${ZORO_VIEWER_BUILD_DIR}/ DESTINATION ${ZORO_VIEWER_INSTALL_DIR} OPTIONAL
            COMPONENT viewer)
endif()
