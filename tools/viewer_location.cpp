/*
 * Chooses the viewer folder. A non-empty ZORO_VIEWER_DIR is final, so a folder that lacks a file
 * yields a problem instead of a fallback. Otherwise the installed and build-tree folders beside
 * the executable are tried, the first complete one wins, and a help message is returned when none
 * qualifies.
 */
#include "tools/viewer_location.h"

#include <cstdlib>
#include <filesystem>

#include "bmp/source_judgement.h"
#include "platform/executable_path.h"
#include "pyramids/pyramid_viewer.h"

namespace zoro {

ViewerLocation FindViewer() {
    const char* named = std::getenv("ZORO_VIEWER_DIR");
    if (named != nullptr && named[0] != '\0') {
        const std::string missing = MissingViewerFile(named);
        if (!missing.empty()) {
            return {{},
                    "ZORO_VIEWER_DIR names " + Quoted(named) + ", which lacks " + Quoted(missing)};
        }
        return {named, {}};
    }
    std::string executable;
    if (ExecutablePath(executable)) {
        const std::string folder = std::filesystem::u8path(executable).parent_path().u8string();
        // The installed folder is tried first, so when both hold the viewer the installed one is
        // returned.
        for (const char* relative : {ZORO_INSTALLED_VIEWER_FOLDER, ZORO_BUILD_VIEWER_FOLDER}) {
            const std::string candidate = folder + "/" + relative;
            if (MissingViewerFile(candidate).empty()) {
                return {candidate, {}};
            }
        }
    }
    return {{},
            "this bmptool has no viewer for the page: the build fetches it with npm (Debian: "
            "nodejs) where npm is found, or ZORO_VIEWER_DIR may name a folder that holds " +
                std::string(kViewerScript) + ", " + kViewerLicence + " and " + kViewerImages + "/"};
}

}  // namespace zoro
