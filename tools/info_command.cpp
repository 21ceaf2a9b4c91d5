#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/core_header.h"
#include "tools/source_checks.h"
#include "tools/utf16.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "info";

struct Field {
    const char* name;
    std::int64_t value;
};

std::vector<Field> FileHeaderFields(const FileHeader& header) {
    return {{"bfType", header.bfType},
            {"bfSize", header.bfSize},
            {"bfReserved1", header.bfReserved1},
            {"bfReserved2", header.bfReserved2},
            {"bfOffBits", header.bfOffBits}};
}

std::vector<Field> InfoHeaderFields(const InfoHeader& header) {
    return {{"biSize", header.biSize},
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
}

std::vector<Field> CoreHeaderFields(const CoreHeader& header) {
    return {{"bcSize", header.bcSize},
            {"bcWidth", header.bcWidth},
            {"bcHeight", header.bcHeight},
            {"bcPlanes", header.bcPlanes},
            {"bcBitCount", header.bcBitCount}};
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

// The first line: size, depth and kind. A negative height is a picture stored top row
// first, shown as its height and "top-down".
std::string Summary(const std::string& path, const InfoHeader& info) {
    char line[200];
    if (IsCoreHeader(info)) {
        const CoreHeader core = CoreHeaderOf(info);
        std::snprintf(line, sizeof line, ": %u x %u pixels, %s, OS/2 1.x bitmap", core.bcWidth,
                      core.bcHeight, PerPixel(core.bcBitCount).c_str());
    } else {
        const bool topDown = info.biHeight < 0 && info.biHeight != INT32_MIN;
        std::snprintf(line, sizeof line, ": %d x %d pixels%s, %s, %s", info.biWidth,
                      topDown ? -info.biHeight : info.biHeight, topDown ? ", top-down" : "",
                      PerPixel(info.biBitCount).c_str(),
                      CompressionName(info.biCompression).c_str());
    }
    return path + line;
}

void PrintText(const std::string& path, const SourceHeaders& source, const std::string& notRead) {
    std::printf("%s\n", Summary(path, source.info).c_str());
    const std::vector<Field> second = IsCoreHeader(source.info)
                                          ? CoreHeaderFields(CoreHeaderOf(source.info))
                                          : InfoHeaderFields(source.info);
    for (const auto& fields : {FileHeaderFields(source.file), second}) {
        for (const Field& field : fields) {
            std::printf("  %-16s %lld", field.name, static_cast<long long>(field.value));
            if (std::string(field.name) == "bfType") {
                std::printf(" \"%s\"", MagicText(source.file.bfType).c_str());
            }
            std::printf("\n");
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

std::string JsonObject(const std::vector<Field>& fields) {
    std::string out = "{";
    for (const Field& field : fields) {
        out += (out.size() > 1 ? ", \"" : "\"") + std::string(field.name) +
               "\": " + std::to_string(field.value);
    }
    return out + "}";
}

std::string JsonEntry(const std::string& path, const SourceHeaders& source,
                      const std::string& notRead) {
    const bool core = IsCoreHeader(source.info);
    return "  {\"file\": " + JsonString(path) +
           ",\n   \"fileHeader\": " + JsonObject(FileHeaderFields(source.file)) +
           (core
                ? ",\n   \"coreHeader\": " + JsonObject(CoreHeaderFields(CoreHeaderOf(source.info)))
                : ",\n   \"infoHeader\": " + JsonObject(InfoHeaderFields(source.info))) +
           ",\n   \"supported\": " + (notRead.empty() ? "true" : "false") +
           (notRead.empty() ? std::string() : ", \"reason\": " + JsonString(notRead)) + "}";
}

int RunInfo(const ParsedArguments& arguments) {
    const bool json = arguments.Has("--json");
    int status = kExitSuccess;
    std::vector<std::string> objects;
    for (const std::string& path : arguments.positionals) {
        const SourceHeaders source = ReadSourceHeaders(path);
        if (!source.problem.empty()) {
            status = ReportFailure(kName, source.problem);
            continue;
        }
        const std::string notRead = ReasonNotRead(source);
        if (json) {
            objects.push_back(JsonEntry(path, source, notRead));
        } else {
            PrintText(path, source, notRead);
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
        "OS/2 1.x bitmap shows its 12-byte header. Each FILE must be a regular file that\n"
        "begins with \"BM\".\n"
        "\n"
        "  --json  print a JSON array with one object per file; a name that is not UTF-8\n"
        "          has each such byte written as \\udcXX (XX the byte)\n",
        {{"--json", false}},
        1,
        SIZE_MAX,
        RunInfo};
    return command;
}

}  // namespace zoro
