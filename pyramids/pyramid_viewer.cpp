/*
 * Makes a DeepZoom pyramid and then a page that views it with OpenSeadragon. The viewer's script,
 * licence and button images are copied into OUT_viewer, and OUT.html is written beside OUT.dzi and
 * OUT_files with relative links to both. The page carries the description inline, filled into
 * kPage by Filled. Each value is escaped for where it lands: HTML text, a JavaScript string or a
 * URL part. Nothing is written when the layout is not DeepZoom or a viewer file is missing, and
 * the page follows only a finished pyramid.
 */
#include "pyramids/pyramid_viewer.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "image/bitmap_format.h"

namespace zoro {

namespace {

namespace fs = std::filesystem;

// Text of an HTML element or attribute.
std::string HtmlText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Both kinds of quote are escaped, so the result can stand inside an attribute quoted with
        // either.
        const char* entity = c == '&'    ? "&amp;"
                             : c == '<'  ? "&lt;"
                             : c == '>'  ? "&gt;"
                             : c == '"'  ? "&quot;"
                             : c == '\'' ? "&#39;"
                                         : nullptr;
        if (entity != nullptr) {
            escaped += entity;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A JavaScript string, markup's characters escaped too, so that no "</script>" in it ends
// the script.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// A file name as part of a relative URL: every byte but the unreserved ones percent-encoded,
// so that '#', '?', '%' or a space in the name stay part of the path.
std::string UrlPart(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII letters, digits and - . _ ~ stay as they are: "a b#.png" becomes
        // "a%20b%23.png".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

// The page, its @name@ marks filled in. It marks data-drawn on <html> while every tile of
// the view is drawn (a frame drawn with no move since the last, its tiles all loaded), and
// data-failed with the viewer's words when a tile or the picture cannot be had, for a
// script that waits on it.
constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@title@</title>
<style>
html, body { height: 100%; margin: 0; background: #202124; color: #e8eaed; }
body { display: flex; flex-direction: column; font: 14px sans-serif; }
h1 { margin: 0; padding: 6px 10px; font-size: 14px; font-weight: normal; }
#picture { flex: 1; min-height: 0; }
</style>
</head>
<body>
<h1>@title@</h1>
<div id="picture"></div>
<script src="@script@"></script>
<script>
"use strict";
// The description inline: a page opened from the disk may not read the .dzi file.
const viewer = OpenSeadragon({
  id: "picture",
  prefixUrl: @images@,
  // WebGL takes no image of another origin, and every file on the disk is one.
  drawer: "canvas",
  tileSources: {Image: {
    xmlns: "http://schemas.microsoft.com/deepzoom/2008",
    Url: @tiles@,
    Format: @format@,
    Overlap: "@overlap@",
    TileSize: "@tileSize@",
    Size: {Width: "@width@", Height: "@height@"}
  }}
});
window.viewer = viewer;
const root = document.documentElement;
let moved = false;
viewer.addHandler("viewport-change", () => {
  moved = true;
  root.removeAttribute("data-drawn");
});
viewer.addHandler("update-viewport", () => {
  const image = viewer.world.getItemAt(0);
  if (!moved && image && image.getFullyLoaded()) {
    root.setAttribute("data-drawn", "");
  }
  moved = false;
});
const failed = (event) => root.setAttribute("data-failed", event.message || "failed");
viewer.addHandler("open-failed", failed);
viewer.addHandler("tile-load-failed", failed);
</script>
</body>
</html>
)";

// `page` with each @name@ replaced by its value, in one pass, so that no value is read as a
// mark.
std::string Filled(std::string_view page,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string filled;
    std::size_t at = 0;
    // Text outside marks is copied as it is. A mark whose name has no value in the list is
    // dropped, and a trailing '@' with no partner stays as text through the final copy.
    for (std::size_t open; (open = page.find('@', at)) != std::string_view::npos;) {
        const std::size_t close = page.find('@', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        filled += page.substr(at, open - at);
        const std::string_view name = page.substr(open + 1, close - open - 1);
        for (const auto& [mark, value] : values) {
            if (mark == name) {
                filled += value;
            }
        }
        at = close + 1;
    }
    return filled += page.substr(at);
}

std::string BaseName(const std::string& out) {
    // The last component of out: "maps/a" gives "a".
    return fs::u8path(out).filename().u8string();
}

// Puts `bytes` at `path` whole; false with `outcome` saying where and why.
bool PutFile(const std::string& path, const std::string& bytes, PyramidOutcome& outcome) {
    // The path is set first so that any failure below reports this file.
    outcome.path = path;
    OwnedStream stream = Open(path.c_str(), "wb", &outcome.error);
    if (stream == nullptr) {
        return false;
    }
    if (WriteItems(bytes.data(), 1, bytes.size(), stream.get()) != bytes.size()) {
        outcome.error = FailureOf(stream.get());
        return false;
    }
    return Close(std::move(stream), &outcome.error);
}

// A small file copied whole; false with the file that failed and the system's reason (EIO
// for a read that stops short).
bool CopyFile(const std::string& from, const std::string& to, PyramidOutcome& outcome) {
    outcome.path = from;
    OwnedStream stream = Open(from.c_str(), "rb", &outcome.error);
    if (stream == nullptr) {
        return false;
    }
    std::string bytes;
    char block[1 << 14];
    // The whole file is read into memory, so this suits only the viewer's small files.
    for (std::size_t read; (read = ReadItems(block, 1, sizeof block, stream.get())) > 0;) {
        bytes.append(block, read);
    }
    // A read that stops before the end of the file is reported as EIO against the source path.
    if (!EndOfStream(stream.get())) {
        outcome.error = WriteError{FileStep::kOpen, EIO};
        return false;
    }
    return PutFile(to, bytes, outcome);
}

bool MakeFolder(const std::string& path, PyramidOutcome& outcome) {
    std::error_code error;
    fs::create_directories(fs::u8path(path), error);
    if (error) {
        outcome.path = path;
        outcome.error = WriteError{FileStep::kOpen, error.value()};
    }
    return !error;
}

// The viewer's script, licence and every button image, copied from `viewer` to `folder`.
bool CopyViewer(const std::string& viewer, const std::string& folder, PyramidOutcome& outcome) {
    const std::string images = std::string("/") + kViewerImages;
    // Making the images folder also creates the viewer folder around it.
    if (!MakeFolder(folder + images, outcome)) {
        return false;
    }
    std::vector<std::string> names = {kViewerScript, kViewerLicence};
    std::error_code error;
    // Only regular files directly in the images folder are copied; subfolders are skipped, and an
    // iteration error stops the listing and fails the copy.
    for (fs::directory_iterator entry(fs::u8path(viewer + images), error), end;
         !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file(error)) {
            names.push_back(images.substr(1) + "/" + entry->path().filename().u8string());
        }
    }
    if (error) {
        outcome.path = viewer + images;
        outcome.error = WriteError{FileStep::kOpen, error.value()};
        return false;
    }
    for (const std::string& name : names) {
        if (!CopyFile(viewer + "/" + name, folder + "/" + name, outcome)) {
            return false;
        }
    }
    return true;
}

PyramidOutcome Refused() {
    PyramidOutcome outcome;
    outcome.status = PyramidStatus::kInvalid;
    return outcome;
}

PyramidOutcome Make(JudgedSource& source, const std::string& out, const PyramidOptions& options,
                    const TileEncoder& encoder, const std::string& viewer,
                    const std::string& name) {
    // Checked before MakePyramid so a refused call writes no tiles.
    if (options.layout != PyramidLayout::kDeepZoom || !MissingViewerFile(viewer).empty()) {
        return Refused();
    }
    PyramidOutcome made = MakePyramid(source, out, options, encoder);
    if (made.status != PyramidStatus::kDone) {
        // A failed or cancelled pyramid is returned as it is, before any viewer file is copied.
        return made;
    }
    const BitmapFormat& format = source.Format();
    const PyramidShape shape{format.width, format.height, options.tileSize, options.overlap,
                             options.layout};
    // A copy of the pyramid's outcome, so a failed page still reports the levels and tiles
    // written, along with the page's own path and error.
    PyramidOutcome page = made;
    if (!CopyViewer(viewer, ViewerFolderPath(out), page) ||
        !PutFile(ViewerPagePath(out), ViewerPage(out, shape, encoder.Extension(), name), page)) {
        page.status = PyramidStatus::kFailed;
        return page;
    }
    return made;
}

}  // namespace

std::string MissingViewerFile(const std::string& viewer) {
    // Checked in this order; the first path that is missing or of the wrong kind is returned, and
    // an empty string means all three are present.
    for (const char* name : {kViewerScript, kViewerLicence, kViewerImages}) {
        const std::string path = viewer + "/" + name;
        std::error_code error;
        const fs::file_status status = fs::status(fs::u8path(path), error);
        // The images entry must be a folder; the other two must be regular files.
        const bool folder = name == kViewerImages;
        if (error || (folder ? !fs::is_directory(status) : !fs::is_regular_file(status))) {
            return path;
        }
    }
    return {};
}

std::string ViewerPage(const std::string& out, const PyramidShape& shape, const std::string& format,
                       const std::string& name) {
    // The page lies beside OUT, so every link starts from OUT's file name alone: for out "maps/a
    // b" the tiles are at "a%20b_files/".
    const std::string base = UrlPart(BaseName(out));
    // The script source is HTML-escaped because it sits in an attribute. Images, tiles and format
    // go in as JavaScript strings, and the numbers fill quoted slots in the template.
    return Filled(kPage, {{"title", HtmlText(name) + " (" + std::to_string(shape.width) +
                                        " \u00d7 " + std::to_string(shape.height) + ")"},
                          {"script", HtmlText(base + "_viewer/" + kViewerScript)},
                          {"images", JsonString(base + "_viewer/" + kViewerImages + "/")},
                          {"tiles", JsonString(base + "_files/")},
                          {"format", JsonString(format)},
                          {"overlap", std::to_string(shape.overlap)},
                          {"tileSize", std::to_string(shape.tileSize)},
                          {"width", std::to_string(shape.width)},
                          {"height", std::to_string(shape.height)}});
}

std::string ViewerPagePath(const std::string& out) {
    return out + ".html";
}

std::string ViewerFolderPath(const std::string& out) {
    return out + "_viewer";
}

PyramidOutcome MakePyramidWithPage(JudgedSource& source, const std::string& out,
                                   const PyramidOptions& options, const TileEncoder& encoder,
                                   const std::string& viewer, const std::string& name) noexcept {
    // A memory failure while building strings or copying files becomes kNoMemory.
    try {
        return Make(source, out, options, encoder, viewer, name);
    } catch (const std::bad_alloc&) {
        PyramidOutcome outcome;
        outcome.status = PyramidStatus::kNoMemory;
        return outcome;
    }
}

}  // namespace zoro
