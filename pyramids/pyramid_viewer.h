// The page that shows a DeepZoom pyramid in a browser: OUT.html beside OUT.dzi, with a copy
// of the viewer (its script, button images and licence) in OUT_viewer/. The page hands the
// viewer the pyramid's description itself instead of pointing it at OUT.dzi, which a page
// opened from the disk may not read, so a double-click opens it without a server.
#pragma once

#include <string>

#include "pyramids/pyramid.h"

namespace zoro {

// What the page needs of the viewer's folder, all three copied beside it.
inline constexpr char kViewerScript[] = "openseadragon.min.js";
inline constexpr char kViewerLicence[] = "LICENSE.txt";
inline constexpr char kViewerImages[] = "images";

// The first of the three that `viewer` (a folder, UTF-8) lacks, as a path; empty when it
// holds them all.
std::string MissingViewerFile(const std::string& viewer);

// Where the page and the viewer's copy of the pyramid at `out` go.
std::string ViewerPagePath(const std::string& out);    // OUT.html
std::string ViewerFolderPath(const std::string& out);  // OUT_viewer

// The page of the DeepZoom pyramid of `shape` at `out`, whose tiles are `format` files;
// `name` (UTF-8) is the picture's, shown with its size.
std::string ViewerPage(const std::string& out, const PyramidShape& shape, const std::string& format,
                       const std::string& name);

// MakePyramid, then its page: the viewer's files copied from `viewer`, then OUT.html, each
// put in place whole, and only once OUT.dzi is; a pyramid that fails or is cancelled has
// no page. Google's layout, or a `viewer` that lacks a file, is kInvalid with nothing
// written. On success `path` is OUT.dzi's, as MakePyramid gives it.
PyramidOutcome MakePyramidWithPage(JudgedSource& source, const std::string& out,
                                   const PyramidOptions& options, const TileEncoder& encoder,
                                   const std::string& viewer, const std::string& name) noexcept;

}  // namespace zoro
