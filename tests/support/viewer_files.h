// The pyramid page's side for tests that need no network: a stand-in for the viewer's folder,
// and the values the page hands the viewer, to hold against OUT.dzi's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zoro {

// The viewer's three parts, each with bytes of its own; two button images.
inline void MakeViewerFolder(const std::string& folder) {
    std::filesystem::create_directories(folder + "/images");
    const std::pair<const char*, const char*> files[] = {
        {"openseadragon.min.js", "window.OpenSeadragon = function () {};\n"},
        {"LICENSE.txt", "the viewer's licence\n"},
        {"images/home_rest.png", "\x89PNG home"},
        {"images/zoomin_rest.png", "\x89PNG zoom in"},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
}

inline std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quoted value after `key` in `text`: `Name="value"` of OUT.dzi as `Name=`, `Name:
// "value"` of the page as `Name:`; empty when it is not there.
inline std::string QuotedAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    const std::size_t open = at == std::string::npos ? at : text.find('"', at + key.size());
    const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// The page hands the viewer OUT.dzi's values.
inline void ExpectPageDescribes(const std::string& page, const std::string& dzi) {
    for (const char* name : {"Format", "Overlap", "TileSize", "Width", "Height"}) {
        const std::string described = QuotedAfter(dzi, std::string(name) + "=");
        EXPECT_NE(described, "") << name;
        EXPECT_EQ(QuotedAfter(page, std::string(name) + ":"), described) << name;
    }
}

}  // namespace zoro
