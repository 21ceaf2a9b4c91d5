// Where bmptool finds the viewer that `pyramid --viewer` copies beside its page.
#pragma once

#include <string>

namespace zoro {

struct ViewerLocation {
    std::string folder;   // holds the viewer; empty when none was found
    std::string problem;  // when none was found: why, and how to get one
};

// The folder ZORO_VIEWER_DIR names, which must hold the viewer; without it, the one
// installed beside bmptool (<bindir>/../share/zoro/openseadragon), or in the build tree the
// one the build fetched beside it.
ViewerLocation FindViewer();

}  // namespace zoro
