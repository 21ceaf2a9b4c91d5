#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/source_checks.h"
#include "tools/utf16.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "info";

struct Field {
    const char* name;
    std::int64_t value;
    bool hex = false;  // shown in hexadecimal, as masks are read
};

std::vector<Field> FileHeaderFields(const FileHeader& header) {
    return {{"bfType", header.bfType},
            {"bfSize", header.bfSize},
            {"bfReserved1", header.bfReserved1},
            {"bfReserved2", header.bfReserved2},
            {"bfOffBits", header.bfOffBits}};
}

// The fields of the info header, as far as its size reaches when it is an OS/2 2.x header
// shorter than 40 bytes.
std::vector<Field> InfoHeaderFields(const InfoHeader& header) {
    std::vector<Field> fields = {{"biSize", header.biSize},
                                 {"biWidth", header.biWidth},
                                 {"biHeight", header.biHeight},
                                 {"biPlanes", header.biPlanes},
                                 {"biBitCount", header.biBitCount},
                                 {"biCompression", header.biCompression},
                                 {"biSizeImage", header.biSizeImage},
                                 {"biXPelsPerMeter", header.biXPelsPerMeter},
                                 {"biYPelsPerMeter", header.biYPelsPerMeter},
                                 {"biClrUsed", header.biClrUsed},
                                 {"biClrImportant", header.biClrImportant}};
    static const std::uint32_t kEnds[] = {4, 8, 12, 14, 16, 20, 24, 28, 32, 36, 40};
    std::size_t kept = 0;
    while (kept < fields.size() &&
           (header.biSize >= kInfoHeaderBytes || HeaderKindOf(header.biSize) != HeaderKind::kOs2 ||
            kEnds[kept] <= header.biSize)) {
        ++kept;
    }
    fields.resize(kept);
    return fields;
}

// The info header as shown: an OS/2 2.x header shorter than 40 bytes as the full reading
// reads it, every other as stored.
const InfoHeader& ShownInfo(const SourceHeaders& source) {
    const InfoHeader& full = source.Full().header.info;
    // Shorter headers as the full reading widened them, not the 40 bytes after their start.
    const HeaderKind kind = HeaderKindOf(source.Info().biSize);
    const bool shorter = (kind == HeaderKind::kCore ||
                          (kind == HeaderKind::kOs2 && source.Info().biSize < kInfoHeaderBytes)) &&
                         source.Full().headersWhole;
    return shorter ? full : source.Info();
}

// The masks a file's pixels are read with, where the full reading reads it with masks.
std::vector<Field> MaskFields(const SourceHeaders& source) {
    const InfoHeader& info = source.Full().header.info;
    const bool masked =
        info.biCompression == BI_BITFIELDS || info.biCompression == BI_ALPHABITFIELDS;
    if (source.Full().outcome != PreambleOutcome::kAccepted || !masked) {
        return {};
    }
    const std::uint32_t* masks = source.Full().format.masks;
    return {{"redMask", masks[0], true},
            {"greenMask", masks[1], true},
            {"blueMask", masks[2], true},
            {"alphaMask", masks[3], true}};
}

// The colour-space fields of a V4 or V5 header, as stored.
std::vector<Field> ColourSpaceFields(const InfoHeaderVariant& header) {
    if (header.info.biSize < kV4HeaderBytes || header.Kind() != HeaderKind::kWindows) {
        return {};
    }
    const ColourSpace& space = header.space;
    std::vector<Field> fields = {{"bV4CSType", space.type}};
    static const char* const kEndpoints[9] = {"bV4RedX",   "bV4RedY",   "bV4RedZ",
                                              "bV4GreenX", "bV4GreenY", "bV4GreenZ",
                                              "bV4BlueX",  "bV4BlueY",  "bV4BlueZ"};
    for (int i = 0; i < 9; ++i) {
        fields.push_back({kEndpoints[i], space.endpoints[i]});
    }
    fields.push_back({"bV4GammaRed", space.gammas[0]});
    fields.push_back({"bV4GammaGreen", space.gammas[1]});
    fields.push_back({"bV4GammaBlue", space.gammas[2]});
    if (header.info.biSize >= kV5HeaderBytes) {
        fields.push_back({"bV5Intent", space.intent});
        fields.push_back({"bV5ProfileData", space.profileOffset});
        fields.push_back({"bV5ProfileSize", space.profileBytes});
    }
    return fields;
}

// The name of a V4 or V5 header's colour-space type; empty for a type without one.
std::string ColourSpaceName(std::int64_t type) {
    switch (type) {
        case 0:
            return "calibrated RGB";
        case 0x73524742:  // "sRGB"
            return "sRGB";
        case 0x57696E20:  // "Win "
            return "Windows";
        case 0x4C494E4B:  // "LINK"
            return "linked profile";
        case 0x4D424544:  // "MBED"
            return "embedded profile";
        default:
            return {};
    }
}

// A field's value as the text shows it: masks in hexadecimal, the colour-space type by its
// name where it has one.
std::string ShownValue(const Field& field) {
    char text[40];
    const bool type = std::string(field.name) == "bV4CSType";
    std::snprintf(text, sizeof text, field.hex || type ? "0x%08llX" : "%lld",
                  static_cast<long long>(field.value));
    const std::string name = type ? ColourSpaceName(field.value) : std::string();
    return name.empty() ? text : name + " (" + text + ")";
}

// What a V5 header says of its colour profile, which is passed over.
std::string ProfileNote(const InfoHeaderVariant& header) {
    const ColourSpace& space = header.space;
    if (header.info.biSize < kV5HeaderBytes || space.profileBytes == 0) {
        return {};
    }
    const bool linked = space.type == 0x4C494E4B;  // "LINK"
    return std::string(linked ? "a linked" : "an embedded") + " colour profile of " +
           std::to_string(space.profileBytes) + " bytes at offset " +
           std::to_string(space.profileOffset) + " of the info header; passed over, not applied";
}

bool IsCoreHeader(const InfoHeader& info) {
    return HeaderKindOf(info.biSize) == HeaderKind::kCore;
}

// An OS/2 1.x header's own fields, as the full reading widened them.
std::vector<Field> CoreHeaderFields(const InfoHeader& core) {
    return {{"bcSize", core.biSize},
            {"bcWidth", core.biWidth},
            {"bcHeight", core.biHeight},
            {"bcPlanes", core.biPlanes},
            {"bcBitCount", core.biBitCount}};
}

std::string CompressionName(std::uint32_t compression) {
    switch (compression) {
        case BI_RGB:
            return "BI_RGB, uncompressed";
        case BI_RLE8:
            return "BI_RLE8";
        case BI_RLE4:
            return "BI_RLE4";
        case BI_BITFIELDS:
            return "BI_BITFIELDS, colour masks";
        case 4:
            return "BI_JPEG";
        case 5:
            return "BI_PNG";
        case BI_ALPHABITFIELDS:
            return "BI_ALPHABITFIELDS, colour and alpha masks";
        default:
            return "unknown";
    }
}

// The two characters of the magic, where they can be shown.
std::string MagicText(std::uint16_t magic) {
    std::string text;
    for (int shift : {0, 8}) {
        const char c = static_cast<char>((magic >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    return text;
}

std::string PerPixel(unsigned bits) {
    return std::to_string(bits) + (bits == 1 ? " bit per pixel" : " bits per pixel");
}

// The kind of a header other than the 40-byte one, after the summary.
std::string HeaderName(std::uint32_t size) {
    if (size == kV4HeaderBytes || size == kV5HeaderBytes) {
        return size == kV4HeaderBytes ? ", V4 header" : ", V5 header";
    }
    if (HeaderKindOf(size) == HeaderKind::kOs2) {
        return ", OS/2 2.x header of " + std::to_string(size) + " bytes";
    }
    return size == kInfoHeaderBytes || HeaderKindOf(size) == HeaderKind::kWindows
               ? std::string()
               : ", an info header of " + std::to_string(size) + " bytes";
}

// The first line: size, depth and kind. A negative height is a picture stored top row
// first, shown as its height and "top-down".
std::string Summary(const std::string& path, const InfoHeader& info) {
    char line[200];
    if (IsCoreHeader(info)) {
        std::snprintf(line, sizeof line, ": %d x %d pixels, %s, OS/2 1.x bitmap", info.biWidth,
                      info.biHeight, PerPixel(info.biBitCount).c_str());
    } else {
        const bool topDown = info.biHeight < 0 && info.biHeight != INT32_MIN;
        std::snprintf(line, sizeof line, ": %d x %d pixels%s, %s, %s%s", info.biWidth,
                      topDown ? -info.biHeight : info.biHeight, topDown ? ", top-down" : "",
                      PerPixel(info.biBitCount).c_str(),
                      CompressionName(info.biCompression).c_str(), HeaderName(info.biSize).c_str());
    }
    return path + line;
}

// What the headers show of a file that ends before its pixel data does.
std::string CutNote(const SourceHeaders& source, Reading reading) {
    const ShortSource cut = ShortSourceOf(source, reading);
    return cut.Cut() ? "cut short: it holds " + std::to_string(cut.held) + " of " +
                           std::to_string(cut.rows) + " rows in full; " + cut.rest
                     : std::string();
}

void PrintText(const std::string& path, const SourceHeaders& source, const std::string& notRead,
               Reading reading) {
    std::printf("%s\n", Summary(path, ShownInfo(source)).c_str());
    const std::vector<Field> second = IsCoreHeader(source.Info())
                                          ? CoreHeaderFields(source.Full().header.info)
                                          : InfoHeaderFields(ShownInfo(source));
    for (const auto& fields : {FileHeaderFields(source.File()), second, MaskFields(source),
                               ColourSpaceFields(source.Full().header)}) {
        for (const Field& field : fields) {
            std::printf("  %-16s %s", field.name, ShownValue(field).c_str());
            if (std::string(field.name) == "bfType") {
                std::printf(" \"%s\"", MagicText(source.File().bfType).c_str());
            }
            std::printf("\n");
        }
    }
    for (const std::string& note : {ProfileNote(source.Full().header), ReadingsDifferNote(source),
                                    CutNote(source, reading)}) {
        if (!note.empty()) {
            std::printf("  %s\n", note.c_str());
        }
    }
    if (!notRead.empty()) {
        std::printf("  not read by the library: %s\n", notRead.c_str());
    }
}

// A JSON string of any bytes: UTF-8 passes as it is, control characters are escaped, and
// each byte that is not part of well-formed UTF-8 is written as the escape of the lone
// surrogate U+DC00 + byte, which is how bmptool takes such bytes on its command line.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(text, at, code);
        const auto byte = static_cast<unsigned char>(text[at]);
        char escape[8];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned>(byte));
            out += escape;
        } else if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out.append(text, at, length);
        }
        at += length == 0 ? 1 : length;
    }
    return out + "\"";
}

// The fields with their values as numbers; the colour-space type has its name beside it.
std::string JsonObject(const std::vector<Field>& fields) {
    std::string out = "{";
    for (const Field& field : fields) {
        out += (out.size() > 1 ? ", \"" : "\"") + std::string(field.name) +
               "\": " + std::to_string(field.value);
        const std::string name =
            std::string(field.name) == "bV4CSType" ? ColourSpaceName(field.value) : std::string();
        out += name.empty() ? std::string() : ", \"bV4CSTypeName\": " + JsonString(name);
    }
    return out + "}";
}

// A member for each of the optional parts that the file has.
std::string JsonExtras(const SourceHeaders& source, Reading reading) {
    std::string out;
    const ShortSource cut = ShortSourceOf(source, reading);
    if (cut.Cut()) {
        out += ",\n   \"cutShort\": {\"rowsHeld\": " + std::to_string(cut.held) +
               ", \"rows\": " + std::to_string(cut.rows) + "}";
    }
    const std::vector<Field> masks = MaskFields(source);
    const std::vector<Field> space = ColourSpaceFields(source.Full().header);
    if (!masks.empty()) {
        out += ",\n   \"masks\": " + JsonObject(masks);
    }
    if (!space.empty()) {
        out += ",\n   \"colourSpace\": " + JsonObject(space);
    }
    for (const auto& [name, note] : {std::pair{"profile", ProfileNote(source.Full().header)},
                                     std::pair{"readingsDiffer", ReadingsDifferNote(source)}}) {
        if (!note.empty()) {
            out += ",\n   \"" + std::string(name) + "\": " + JsonString(note);
        }
    }
    return out;
}

std::string JsonEntry(const std::string& path, const SourceHeaders& source,
                      const std::string& notRead, Reading reading) {
    const bool core = IsCoreHeader(source.Info());
    return "  {\"file\": " + JsonString(path) +
           ",\n   \"fileHeader\": " + JsonObject(FileHeaderFields(source.File())) +
           (core
                ? ",\n   \"coreHeader\": " + JsonObject(CoreHeaderFields(source.Full().header.info))
                : ",\n   \"infoHeader\": " + JsonObject(InfoHeaderFields(ShownInfo(source)))) +
           JsonExtras(source, reading) +
           ",\n   \"supported\": " + (notRead.empty() ? "true" : "false") +
           (notRead.empty() ? std::string() : ", \"reason\": " + JsonString(notRead)) + "}";
}

int RunInfo(const ParsedArguments& arguments) {
    const bool json = arguments.Has("--json");
    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    int status = kExitSuccess;
    std::vector<std::string> objects;
    for (const std::string& path : arguments.positionals) {
        const SourceHeaders source = ReadSourceHeaders(path);
        if (!source.problem.empty()) {
            status = ReportFailure(kName, source.problem);
            if (json) {
                objects.push_back("  {\"file\": " + JsonString(path) +
                                  ", \"error\": " + JsonString(source.problem) + "}");
            }
            continue;
        }
        const std::string notRead = ReasonNotRead(source, reading);
        if (json) {
            objects.push_back(JsonEntry(path, source, notRead, reading));
        } else {
            PrintText(path, source, notRead, reading);
        }
    }
    if (json) {
        std::printf("[");
        for (std::size_t i = 0; i < objects.size(); ++i) {
            std::printf("%s\n%s", i == 0 ? "" : ",", objects[i].c_str());
        }
        std::printf("%s]\n", objects.empty() ? "" : "\n");
    }
    return status;
}

}  // namespace

const Command& InfoCommand() {
    static const Command command{
        kName,
        "FILE...",
        "[--json]",
        "Prints the file header and the info header of each FILE as they are stored, without\n"
        "loading the pixels, and why the library does not read a file it does not read. An\n"
        "OS/2 1.x bitmap shows its 12-byte header; the masks the pixels are read with (in\n"
        "hexadecimal) and a V4 or V5 header's colour space (its type by name) and profile\n"
        "follow the header, and a file that ends before its pixel data does says how many\n"
        "rows it holds. Each FILE must be a regular file that begins with \"BM\".\n"
        "\n"
        "  --json  print a JSON array with one object per file; a FILE that cannot be read\n"
        "          has its \"error\". A name that is not UTF-8 has each such byte written as\n"
        "          \\udcXX (XX the byte)\n",
        {{"--json", false}},
        1,
        SIZE_MAX,
        RunInfo};
    return command;
}

}  // namespace zoro
