// A Windows host of the DLL, run under Wine by the module's tests. It loads the DLL as a
// host application would, crops real files through the export, and checks the export
// table, the version record and the type library through the system's own interfaces.
// Prints one line per failed check; exits 0 when every check passed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/bmp_crop.h"

namespace {

// Counts failed checks over the whole run; wmain's last line and exit status depend on it.
int failures = 0;

// A failing check is printed and counted but does not stop the run, so later checks still execute.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// Keeps printable ASCII and turns every other unit into '?' so names can be printed with %s. For
// example, L"résumé" becomes "r?sum?".
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return out;
}

using Bytes = std::vector<std::uint8_t>;

// Returns an empty vector when the file cannot be opened, which never equals a non-empty expected
// file. Reads 4096-byte chunks until ReadFile fails or reports zero bytes at end of file.
Bytes ReadFileBytes(const std::wstring& path) {
    Bytes bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    std::uint8_t chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS truncates an existing file. The result is true only if every byte was written and
// the handle closed.
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD put = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
              put == bytes.size();
    return CloseHandle(file) && ok;
}

// Appends the low width bytes of value, least significant first. For example, 54 with width 4
// gives 36 00 00 00.
void PutLittleEndian(Bytes& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A 24-bit bottom-up BMP file; `rows` are given top row first, three bytes (blue, green,
// red) per pixel without padding.
Bytes Bmp24(std::int32_t width, const std::vector<Bytes>& rows, std::int32_t pelsPerMeter) {
    // Each row is padded to a multiple of four bytes: width 3 gives 9 bytes, rounded up to 12;
    // width 2 gives 6, rounded up to 8.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = stride * static_cast<std::uint32_t>(rows.size());
    Bytes bytes = {'B', 'M'};
    // A 14-byte file header (signature, total size, reserved, pixel offset 54), then a 40-byte
    // info header. The info header has a positive height, which means bottom-up rows, one plane,
    // 24 bits, no compression, the pixel byte count, the resolution on both axes, and zero palette
    // counts.
    PutLittleEndian(bytes, 54 + pixelBytes, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 54, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(width), 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(rows.size()), 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, 24, 2);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, pixelBytes, 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(pelsPerMeter), 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(pelsPerMeter), 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    // Walks the rows in reverse because the file stores the bottom row first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Bytes padded = *row;
        padded.resize(stride, 0);
        bytes.insert(bytes.end(), padded.begin(), padded.end());
    }
    return bytes;
}

using CropFunction = decltype(&BMPCrop);

// A 3 x 2 source, cropped 2 x 2 from column 1: the right two columns, the output written
// at 3780 pixels per metre whatever the source says.
void CheckCrop(CropFunction crop, const std::wstring& sourceName,
               const std::wstring& destinationName) {
    // Bytes 1 to 18 are all distinct, so the expected right two columns (bytes 4..9 and 13..18)
    // pin down exactly which pixels were copied.
    const Bytes source =
        Bmp24(3, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}, 2835);
    const Bytes expected = Bmp24(2, {{4, 5, 6, 7, 8, 9}, {13, 14, 15, 16, 17, 18}}, 3780);
    const std::string name = Narrow(destinationName);
    Check(WriteFileBytes(sourceName, source), "writing the source for " + name);
    // Deleted first so that a crop left by an earlier run cannot pass the byte comparison.
    DeleteFileW(destinationName.c_str());
    Check(crop(sourceName.c_str(), destinationName.c_str(), 2, 2, 1, 0) == 999,
          "BMPCrop returns 999 for " + name);
    // The whole files are compared, so headers, padding and the 3780 resolution are checked along
    // with the pixels.
    Check(ReadFileBytes(destinationName) == expected, "cropped bytes of " + name);
}

// A read-only destination is left alone; one with a second name is overwritten, so that
// both names show the crop; a crop onto its own source stores the crop of the source.
// Follows CheckCrop of source.bmp to crop.bmp.
void CheckReplacing(CropFunction crop) {
    // Relies on CheckCrop having just written crop.bmp from source.bmp; those bytes are the
    // expected result of every 2 x 2 crop below.
    const Bytes cropped = ReadFileBytes(L"crop.bmp");
    const Bytes previous = {'k', 'e', 'p', 't'};

    // Cleared first so that a read-only file left by an earlier run can be rewritten.
    SetFileAttributesW(L"read-only.bmp", FILE_ATTRIBUTE_NORMAL);
    Check(WriteFileBytes(L"read-only.bmp", previous), "writing read-only.bmp");
    SetFileAttributesW(L"read-only.bmp", FILE_ATTRIBUTE_READONLY);
    // Only the file's contents are checked here, not the return value.
    crop(L"source.bmp", L"read-only.bmp", 2, 2, 1, 0);
    Check(ReadFileBytes(L"read-only.bmp") == previous, "a read-only destination is left alone");
    // Made writable again so that later runs can rewrite the file.
    SetFileAttributesW(L"read-only.bmp", FILE_ATTRIBUTE_NORMAL);

    DeleteFileW(L"linked.bmp");
    DeleteFileW(L"second-name.bmp");
    Check(WriteFileBytes(L"linked.bmp", previous), "writing linked.bmp");
    // Where hard links cannot be made, the check is skipped with a note instead of counting as a
    // failure.
    if (CreateHardLinkW(L"second-name.bmp", L"linked.bmp", nullptr)) {
        crop(L"source.bmp", L"linked.bmp", 2, 2, 1, 0);
        Check(ReadFileBytes(L"linked.bmp") == cropped, "cropped bytes of linked.bmp");
        Check(ReadFileBytes(L"second-name.bmp") == cropped, "its second name shows the crop");
    } else {
        std::printf("note: no hard links here (error %lu)\n", GetLastError());
    }

    // FALSE lets the copy replace an itself.bmp left from an earlier crop. The expected bytes are
    // the crop of the original source.
    CopyFileW(L"source.bmp", L"itself.bmp", FALSE);
    crop(L"itself.bmp", L"itself.bmp", 2, 2, 1, 0);
    Check(ReadFileBytes(L"itself.bmp") == cropped, "a crop onto its own source");
}

// The order matters: CheckReplacing reads the crop.bmp written by the first call.
void CheckCrops(CropFunction crop) {
    CheckCrop(crop, L"source.bmp", L"crop.bmp");

    // Names outside ASCII reach the file system whole, those no single code page holds too.
    CheckCrop(crop, L"r\u00e9sum\u00e9-source.bmp", L"r\u00e9sum\u00e9-crop.bmp");
    // U+1F600 lies outside 16 bits, so it occupies a surrogate pair in these wchar_t strings.
    CheckCrop(crop, L"\u65e5\u672c-\U0001F600-source.bmp", L"\u65e5\u672c-\U0001F600-crop.bmp");

    // A source that does not exist crops to white.
    DeleteFileW(L"white.bmp");
    Check(crop(L"missing.bmp", L"white.bmp", 2, 1, 0, 0) == 999, "BMPCrop returns 999");
    Check(ReadFileBytes(L"white.bmp") == Bmp24(2, {{255, 255, 255, 255, 255, 255}}, 3780),
          "a missing source gives a white rectangle");
    // Only the return value can be checked, since there is no destination to read.
    Check(crop(L"source.bmp", nullptr, 1, 1, 0, 0) == 999, "a null destination is refused");
    CheckReplacing(crop);
}

// The export table lists BMPCrop alone, by name and as ordinal 1.
void CheckExports(HMODULE module) {
    // Walks the PE headers of the loaded image. e_lfanew is the offset of the NT headers, the
    // export directory gives an RVA, and every RVA is added to the module base.
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    Check(entry.VirtualAddress != 0, "the DLL has an export table");
    if (entry.VirtualAddress == 0) {
        return;
    }
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    // Base 1 with a single function means the only ordinal is 1.
    Check(exports->Base == 1 && exports->NumberOfFunctions == 1 && exports->NumberOfNames == 1,
          "exactly one export, ordinal 1");
    if (exports->NumberOfNames == 1) {
        auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
        const char* name = reinterpret_cast<const char*>(base + names[0]);
        // Name ordinals are indices relative to Base, so 0 stands for ordinal 1.
        Check(std::string(name) == "BMPCrop" && ordinals[0] == 0,
              "the export is BMPCrop at ordinal 1");
    }
    // None of the COM server entry points may be exported.
    for (const char* entryPoint :
         {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"}) {
        Check(GetProcAddress(module, entryPoint) == nullptr,
              std::string("no ") + entryPoint + " entry point");
    }
}

// Every resource, by type, name and language: the version record and the type library,
// each id 1 in US English, and nothing else.
std::vector<std::wstring> resourceList;

// Integer IDs are labelled "#n" and string IDs are kept as text. Each entry reads
// type/name/language, for example "TYPELIB/#1/1033".
BOOL CALLBACK ListLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR) {
    auto label = [](LPCWSTR text) {
        return IS_INTRESOURCE(text) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(text))
                                    : std::wstring(text);
    };
    resourceList.push_back(label(type) + L"/" + label(name) + L"/" + std::to_wstring(language));
    return TRUE;
}

// Enumeration nests type, then name, then language; returning TRUE continues it.
BOOL CALLBACK ListName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
    EnumResourceLanguagesW(module, type, name, ListLanguage, 0);
    return TRUE;
}

BOOL CALLBACK ListType(HMODULE module, LPWSTR type, LONG_PTR) {
    EnumResourceNamesW(module, type, ListName, 0);
    return TRUE;
}

void CheckResourceList(HMODULE module) {
    EnumResourceTypesW(module, ListType, 0);
    // Sorted so the joined string does not depend on enumeration order. "#16" (RT_VERSION) sorts
    // before "TYPELIB".
    std::sort(resourceList.begin(), resourceList.end());
    std::wstring all;
    for (const std::wstring& entry : resourceList) {
        all += entry + L" ";
    }
    Check(all == L"#16/#1/1033 TYPELIB/#1/1033 ", "resources are " + Narrow(all));
}

// The version record, read through the version interface, and its string table walked
// entry by entry so that no key is missing, added or out of order.
struct VersionString {
    const wchar_t* key;
    const wchar_t* value;
};

// The order matters: CheckStringTable compares keys position by position, while CheckVersion looks
// each value up by its key.
const VersionString kVersionStrings[] = {
    {L"CompanyName", L""},
    {L"FileDescription", L"ZororazORADode DLL"},
    {L"FileVersion", L"1, 0, 0, 1"},
    {L"InternalName", L"ZororazORADode"},
    {L"LegalTrademarks", L""},
    {L"OriginalFilename", L"ZororazORADode.DLL"},
    {L"ProductName", L"ZororazORADode Dynamic Link Library"},
    {L"ProductVersion", L"1, 0, 0, 1"},
    {L"OLESelfRegister", L""},
};

// One node of a version record: its key, value and children.
struct VersionNode {
    std::wstring key;
    // Points to the value's first byte, after the key padded to a four-byte boundary.
    const std::uint8_t* value = nullptr;
    // Counts 16-bit units for text nodes (type 1) and bytes otherwise.
    WORD valueLength = 0;
    const std::uint8_t* children = nullptr;
    // at plus the node's own length; children and the next sibling are found from it.
    const std::uint8_t* end = nullptr;
};

// Rounds up to the next multiple of four counted from origin, the start of the record. For
// example, offset 37 becomes 40.
const std::uint8_t* AlignFour(const std::uint8_t* at, const std::uint8_t* origin) {
    return origin + ((at - origin + 3) & ~std::ptrdiff_t{3});
}

// A node starts with its length, value length and type as 16-bit words, followed by a
// NUL-terminated UTF-16 key. The key is assembled byte by byte in little-endian order, so no
// unaligned wide reads are needed. The value and then the children each start on the next
// four-byte boundary.
VersionNode ParseNode(const std::uint8_t* at, const std::uint8_t* origin) {
    VersionNode node;
    WORD length = 0;
    std::memcpy(&length, at, 2);
    std::memcpy(&node.valueLength, at + 2, 2);
    node.end = at + length;
    const std::uint8_t* key = at + 6;
    while (key[0] != 0 || key[1] != 0) {
        node.key += static_cast<wchar_t>(key[0] | (key[1] << 8));
        key += 2;
    }
    node.value = AlignFour(key + 2, origin);
    WORD type = 0;
    std::memcpy(&type, at + 4, 2);
    const std::size_t valueBytes = type == 1 ? node.valueLength * 2u : node.valueLength;
    node.children = AlignFour(node.value + valueBytes, origin);
    return node;
}

std::vector<VersionNode> Children(const VersionNode& parent, const std::uint8_t* origin) {
    std::vector<VersionNode> nodes;
    // Children fill the space from parent.children to parent.end, each starting on a four-byte
    // boundary after the previous one ends.
    for (const std::uint8_t* at = parent.children; at < parent.end;) {
        nodes.push_back(ParseNode(at, origin));
        at = AlignFour(nodes.back().end, origin);
    }
    return nodes;
}

// Expects exactly StringFileInfo then VarFileInfo at the top, a single table keyed 040904B0, and
// the keys of kVersionStrings in that order.
void CheckStringTable(const std::uint8_t* record) {
    const VersionNode root = ParseNode(record, record);
    std::vector<std::wstring> blocks;
    for (const VersionNode& block : Children(root, record)) {
        blocks.push_back(block.key);
        if (block.key != L"StringFileInfo") {
            continue;
        }
        std::vector<VersionNode> tables = Children(block, record);
        Check(tables.size() == 1 && tables[0].key == L"040904B0", "one string block, 040904B0");
        if (tables.empty()) {
            continue;
        }
        std::vector<VersionNode> strings = Children(tables[0], record);
        Check(strings.size() == std::size(kVersionStrings), "nine version strings");
        // Bounded by both sizes so that a count mismatch cannot read past either array.
        for (std::size_t i = 0; i < strings.size() && i < std::size(kVersionStrings); ++i) {
            Check(strings[i].key == kVersionStrings[i].key,
                  "version string " + std::to_string(i) + " is " + Narrow(kVersionStrings[i].key));
        }
    }
    Check(blocks == std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"},
          "the record holds a string block and a translation block");
}

// Reads the record from the file through the version interface, whereas CheckVersionTable parses
// the resource inside the loaded module.
void CheckVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    Check(size > 0, "the DLL has a version record");
    if (size == 0) {
        return;
    }
    std::vector<std::uint8_t> record(size);
    Check(GetFileVersionInfoW(path.c_str(), 0, size, record.data()) != 0,
          "the version record can be read");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\\" asks for the fixed root block.
    Check(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
              length == sizeof(VS_FIXEDFILEINFO),
          "the fixed part is present");
    if (fixed != nullptr) {
        Check(fixed->dwSignature == 0xFEEF04BD, "fixed part signature");
        // The MS word holds the first two parts in its high and low halves and the LS word the
        // last two, so 0x00010000 and 0x00000001 read as 1.0.0.1.
        Check(fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001,
              "file version 1.0.0.1");
        Check(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001,
              "product version 1.0.0.1");
        Check(fixed->dwFileType == VFT_DLL, "file type DLL");
        // Only flags the mask marks as valid are considered.
        Check((fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0, "no file flags");
    }

    WORD* translation = nullptr;
    // The translation value is a list of language and code page word pairs; a length of 4 bytes
    // means exactly one pair.
    Check(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &length) &&
              length == 4 && translation[0] == 0x0409 && translation[1] == 0x04B0,
          "one translation entry, US English and Unicode");

    // Several keys must be present with an empty value, which the string comparison checks like
    // any other.
    for (const VersionString& entry : kVersionStrings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + entry.key;
        wchar_t* value = nullptr;
        bool found = VerQueryValueW(record.data(), query.c_str(), reinterpret_cast<void**>(&value),
                                    &length) != 0;
        Check(found && value != nullptr && std::wstring(value) == entry.value,
              Narrow(entry.key) + " is \"" + Narrow(entry.value) + "\"");
    }
}

void CheckVersionTable(HMODULE module) {
    // Resource type 16, id 1, is the version resource, read here as mapped in the module and
    // walked by hand.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded != nullptr) {
        CheckStringTable(static_cast<const std::uint8_t*>(LockResource(loaded)));
    }
}

void CheckTypeLibrary(const std::wstring& path) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it.
    HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    Check(SUCCEEDED(result) && library != nullptr, "the type library loads");
    if (library == nullptr) {
        return;
    }
    TLIBATTR* attributes = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attributes))) {
        Check(attributes->wMajorVerNum == 1 && attributes->wMinorVerNum == 0,
              "type library version 1.0");
        library->ReleaseTLibAttr(attributes);
    }
    BSTR name = nullptr;
    // Index -1 asks for the documentation of the library itself rather than one of its types.
    Check(SUCCEEDED(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr)) &&
              name != nullptr && std::wstring(name) == L"ZororazORADode",
          "type library name ZororazORADode");
    // SysFreeString does nothing for a null BSTR, so it runs whether or not the call succeeded.
    SysFreeString(name);
    Check(library->GetTypeInfoCount() == 0, "the type library describes no types");
    library->Release();
}

}  // namespace

int wmain() {
    wchar_t self[MAX_PATH];
    // The DLL is looked for beside this executable, by full path.
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, length);
    // Keeps everything up to the last separator. With no separator, npos + 1 wraps to 0 and the
    // whole name is erased, leaving the bare DLL name.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    const std::wstring path = folder + L"ZororazORADode.dll";

    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) {
        std::printf("FAIL: cannot load %s (error %lu)\n", Narrow(path).c_str(), GetLastError());
        return 1;
    }
    // Looks the export up both by ordinal 1 and by name; both must give the same address.
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(1));
    FARPROC byName = GetProcAddress(module, "BMPCrop");
    Check(byOrdinal != nullptr, "BMPCrop resolves by ordinal 1");
    Check(byName == byOrdinal, "BMPCrop resolves by name to the same function");
    if (byName != nullptr) {
        // Cast through void* because FARPROC and the crop function type differ.
        CheckCrops(reinterpret_cast<CropFunction>(reinterpret_cast<void*>(byName)));
    }
    // These checks run after the crops, so a crop that fails does not keep them from running.
    CheckExports(module);
    CheckResourceList(module);
    CheckVersion(path);
    CheckVersionTable(module);
    CheckTypeLibrary(path);
    FreeLibrary(module);

    // Printed on every run so the caller always sees a final verdict line.
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
