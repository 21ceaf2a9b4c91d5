// bmptool as people and scripts use it: run as a program, judged by its exit status, what
// it prints and the files it leaves.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bmp/header_checks.h"
#include "bmp/source_judgement.h"
#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/full_reading_files.h"
#include "support/program_runs.h"
#include "support/reduction_checks.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "support/viewer_files.h"
#include "tools/bmptool_runs.h"

namespace zoro {
namespace {

// A 3 x 2 picture whose red byte is the column and whose green byte is the row.
std::vector<std::vector<Pixel>> Picture() {
    // Two rows of three pixels each. The fixed 9 in the first field means no pixel is pure black
    // or pure white, so an edge-filled white pixel or a zeroed pixel cannot match one of these by
    // chance.
    std::vector<std::vector<Pixel>> rows(2);
    for (std::uint8_t y = 0; y < 2; ++y) {
        for (std::uint8_t x = 0; x < 3; ++x) {
            // Pixel fields run blue, green, red, alpha, so the row number y goes to green and the
            // column x to red. Row y therefore holds columns 0, 1 and 2 in that order, and
            // picture[y][x] is the pixel at column x of row y.
            rows[y].push_back(Pixel{9, y, x, 0});
        }
    }
    return rows;
}

// Every malformed command line must exit with status 2 and name its fault. The operands that stand
// for files are never opened here.
TEST_F(BmptoolTest, UsageErrorsExitWith2AndSayWhatIsWrong) {
    // Each case pairs an argument list with a fragment of the message expected on standard error.
    // "2147483648" is one more than the largest signed 32-bit value, so it is refused as a whole
    // number just like "1.5", "-" or " 3" with its leading space. "pw" is refused while "w" is
    // taken in the bilinear test below: a mode is a single letter in either case.
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--bogus", "crop"}, "unknown option '--bogus'"},
        {{"crop", "a", "b", "1", "1", "0"}, "expected SOURCE DESTINATION WIDTH HEIGHT LEFT TOP"},
        {{"crop", "a", "b", "1", "1", "0", "0", "9"}, "got 7 arguments"},
        {{"crop", "a", "b", "1.5", "1", "0", "0"}, "WIDTH must be a whole number"},
        {{"crop", "a", "b", "1", "2147483648", "0", "0"}, "HEIGHT must be a whole number"},
        {{"crop", "a", "b", "1", "1", "-", "0"}, "LEFT must be a whole number"},
        {{"crop", "a", "b", "1", "1", "0", " 3"}, "TOP must be a whole number"},
        {{"crop", "--fast", "a", "b", "1", "1", "0", "0"}, "unknown option '--fast'"},
        {{"crop", "a", "b", "1", "1", "0", "0", "--module"}, "option --module needs a value"},
        {{"info"}, "expected FILE..., got 0 arguments"},
        {{"info", "--json=yes", "a"}, "option --json takes no value"},
        {{"convert", "a", "b"}, "--depth N is required"},
        {{"convert", "a", "b", "--depth", "2"}, "--depth must be 1, 4, 8, 16, 24 or 32"},
        {{"convert", "a", "b", "--depth=24", "--grey"}, "--grey needs --depth 1, 4 or 8"},
        {{"rescale", "a", "b", "X", "10"}, "MODE must be one of P, W, H and F"},
        {{"rescale", "a", "b", "pw", "10"}, "MODE must be one of P, W, H and F"},
        {{"rescale", "a", "b", "P", "ten"}, "VALUE must be a whole number"},
    };
    // SCOPED_TRACE labels any failure with the case's reason, so one failing case among many can
    // be told apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // The same reason string is both the trace label and the fragment that ExpectFailure looks
        // for.
        ExpectFailure(Run(c.arguments), 2, c.reason);
    }
    // Several cases name "b" as DESTINATION, relative to the current folder. A usage error must
    // stop before anything is written, so "b" must not exist after all of them.
    EXPECT_FALSE(std::filesystem::exists("b"));
}

// Help is a success, not a usage error. It goes to standard output with status 0, whether asked
// for with --help or -h, before a command or after one.
TEST_F(BmptoolTest, HelpGoesToStandardOutput) {
    const std::vector<std::vector<std::string>> requests = {
        {"--help"},           {"-h"}, {"crop", "--help"}, {"info", "-h"}, {"convert", "--help"},
        {"rescale", "--help"}};
    for (const std::vector<std::string>& request : requests) {
        SCOPED_TRACE(request.front());
        const Outcome outcome = Run(request);
        EXPECT_EQ(outcome.status, 0);
        // rfind with a start position of 0 is a starts-with test: it returns 0 only when the
        // output begins with "Usage: bmptool ".
        EXPECT_EQ(outcome.out.rfind("Usage: bmptool ", 0), 0u) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
    // The crop command's help must also spell out its six operands in order.
    EXPECT_NE(Run({"crop", "--help"}).out.find("SOURCE DESTINATION WIDTH HEIGHT LEFT TOP"),
              std::string::npos);
}

// Crops a 3 x 1 rectangle at left -1, top 1 from the 3 x 2 picture. Columns -1, 0 and 1 of row 1
// are asked for. Column -1 lies outside the picture and comes back as a copy of column 0, so the
// row is picture[1][0] twice, then picture[1][1].
TEST_F(BmptoolTest, CropWritesTheRectangleSilently) {
    WriteBytes(source_, BuildBmp24(Picture()));
    // ExpectSilentSuccess holds the run to status 0 with nothing printed on either stream.
    ExpectSilentSuccess(Run({"crop", source_, output_, "3", "1", "-1", "1"}));
    const Bmp24File output = ParseBmp24(ReadBytes(output_));
    ASSERT_TRUE(output.valid);
    const std::vector<std::vector<Pixel>> picture = Picture();
    EXPECT_EQ(output.rows,
              (std::vector<std::vector<Pixel>>{{picture[1][0], picture[1][0], picture[1][1]}}));
}

// The crop does not hold its source, so a source beyond the pixel limit is cropped, while
// loading it whole is still refused.
TEST_F(BmptoolTest, CropTakesASourceBeyondThePixelLimitThatConvertRefuses) {
    // Writes only the 54 bytes of headers for a 20000 x 15000 picture at 24 bits, then grows the
    // file to its full length. A 24-bit row is 20000 * 3 = 60000 bytes, already a multiple of 4,
    // so the size is 54 + 60000 * 15000 = 900000054 bytes. All the added bytes read as zero.
    BmpHeaders headers;
    headers.width = 20000;
    headers.height = 15000;
    WriteBytes(source_, headers.ToBytes());
    // std::uintmax_t makes the multiplication 64-bit. 60000 * 15000 is 900 million, which still
    // fits in 32 bits, but adding 54 and converting for resize_file stays exact this way.
    std::filesystem::resize_file(source_, 54 + std::uintmax_t{60000} * 15000);  // sparse
    // The rectangle covers columns 19999 and 20000 of row 0. Column 20000 lies past the right edge
    // and repeats column 19999, so both output pixels are the zero bytes of the grown file. The
    // source holds 300000000 pixels, beyond the 268435456 limit, yet crop succeeds.
    ExpectSilentSuccess(Run({"crop", source_, output_, "2", "1", "19999", "0"}));
    const Bmp24File output = ParseBmp24(ReadBytes(output_));
    ASSERT_TRUE(output.valid);
    EXPECT_EQ(output.rows,
              (std::vector<std::vector<Pixel>>{{Pixel{0, 0, 0, 0}, Pixel{0, 0, 0, 0}}}));
    // convert must load the whole picture, so the same file is refused with status 1 and the pixel
    // limit in the message.
    ExpectFailure(Run({"convert", source_, output_, "--depth", "8"}), 1,
                  "more than the 268435456 pixels");
}

// -v before the command and --verbose after the operands must give the same single line on
// standard output, naming the destination, its size and its depth.
TEST_F(BmptoolTest, CropSaysWhatItWroteWhenAsked) {
    WriteBytes(source_, BuildBmp24(Picture()));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-v", "crop", source_, output_, "2", "2", "0", "0"},
          std::vector<std::string>{"crop", source_, output_, "2", "2", "0", "0", "--verbose"}}) {
        const Outcome outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "wrote '" + output_ + "': 2 x 2 pixels at 24 bits per pixel\n");
        EXPECT_EQ(outcome.err, "");
    }
}

// ZORO_MODULE_PATH is a build-time macro naming a module crop can load. A --module=PATH naming a
// file that does not exist fails with status 1 rather than 2, because the failure comes when the
// module is loaded, not when the command line is parsed.
TEST_F(BmptoolTest, CropTakesTheModuleNamedOnTheCommandLine) {
    WriteBytes(source_, BuildBmp24(Picture()));
    ExpectSilentSuccess(
        Run({"crop", "--module", ZORO_MODULE_PATH, source_, output_, "1", "1", "0", "0"}));
    ExpectFailure(
        Run({"crop", "--module=" + dir_.File("none.so"), source_, output_, "1", "1", "0", "0"}), 1,
        "cannot load the module");
}

// Each failure of crop must exit with status 1 and leave an existing destination byte for byte as
// it was. Depth 8 with compression 1 is a run-length layout.
TEST_F(BmptoolTest, CropFailuresExitWith1AndLeaveTheDestinationAlone) {
    BmpLayout runLength;
    runLength.depth = 8;
    runLength.compression = 1;
    runLength.rows = {{0}};
    // A negative height stores the top row first. Two rows of three bytes fit a width of one
    // 24-bit pixel.
    BmpLayout topDown;
    topDown.height = -2;
    topDown.rows = {{0, 0, 0}, {0, 0, 0}};
    // Two bits per pixel is a depth that neither reading takes, so that case runs under both
    // readings.
    BmpLayout twoBits;
    twoBits.depth = 2;
    twoBits.rows = {{0}};
    const Bytes picture = BuildBmp24(Picture());
    // A 300-character file name exceeds the 255-byte limit for a single name on common Linux file
    // systems, so opening it fails with ENAMETOOLONG.
    const std::string longName = dir_.File(std::string(300, 'n') + ".bmp");
    // source left empty means the source file is removed and not written again. contractRule marks
    // a refusal that only the contract's reading makes: the full reading takes those sources, so
    // they are tried under the contract alone. The destination case "/dev/full" fails when written
    // with ENOSPC. The "too many pixels" case asks for 65536 x 4097 = 268500992 pixels, exactly
    // one row of 65536 past the 268435456 limit, because 65536 x 4096 equals the limit.
    const struct {
        const char* name;
        Bytes source;  // empty: no source file
        std::vector<std::string> rectangle;
        std::string destination;
        std::string reason;
        bool contractRule = false;  // the full reading takes the source
    } cases[] = {
        {"missing source", {}, {"1", "1", "0", "0"}, output_, "No such file or directory"},
        {"short source", {'B', 'M', 0}, {"1", "1", "0", "0"}, output_, "too short"},
        {"not a BMP file", Bytes(60, 'x'), {"1", "1", "0", "0"}, output_, "not a BMP file"},
        {"RLE8",
         BuildBmp(runLength),
         {"1", "1", "0", "0"},
         output_,
         "RLE8 compression is not supported",
         true},
        {"top down", BuildBmp(topDown), {"1", "1", "0", "0"}, output_, "top row first", true},
        {"2 bits",
         BuildBmp(twoBits),
         {"1", "1", "0", "0"},
         output_,
         "2 bits per pixel are not supported"},
        {"no such folder",
         picture,
         {"1", "1", "0", "0"},
         dir_.File("none/out.bmp"),
         "cannot write '" + dir_.File("none/out.bmp") + "': No such file or directory"},
        {"a file for a folder",
         picture,
         {"1", "1", "0", "0"},
         source_ + "/out.bmp",
         "Not a directory"},
        {"a name too long", picture, {"1", "1", "0", "0"}, longName, "File name too long"},
        {"a full device", picture, {"1", "1", "0", "0"}, "/dev/full", "No space left on device"},
        {"destination is a folder",
         picture,
         {"1", "1", "0", "0"},
         dir_.Path().string(),
         "is a folder"},
        {"too many pixels",
         picture,
         {"65536", "4097", "0", "0"},
         output_,
         "more than the 268435456 pixels"},
    };
    // Any write that reached output_ would replace these three bytes, so comparing them afterwards
    // detects one.
    const Bytes existing = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any source left by the previous case, so the "missing source" case really finds
        // none.
        std::filesystem::remove(source_);
        if (!c.source.empty()) {
            WriteBytes(source_, c.source);
        }
        // Each failure but the contract's own refusals, by both readings.
        for (const char* reading : {"contract", "full"}) {
            // Skips the full reading for the contract's own refusals, RLE8 and top-down, which the
            // full reading accepts.
            if (c.contractRule && std::string(reading) == "full") {
                continue;
            }
            // output_ is rewritten before every run, so a run that changed it cannot hide the
            // change from the next comparison.
            WriteBytes(output_, existing);
            // The --reading option sits between the command and its operands, and the rectangle is
            // appended after SOURCE and DESTINATION.
            std::vector<std::string> arguments = {"crop", "--reading", reading, source_,
                                                  c.destination};
            arguments.insert(arguments.end(), c.rectangle.begin(), c.rectangle.end());
            ExpectFailure(Run(arguments), 1, c.reason);
            // The check is made even when the case writes elsewhere. A crop whose destination is
            // /dev/full or a folder must still leave output_ alone.
            EXPECT_EQ(ReadBytes(output_), existing);
        }
    }
}

// The second argument to BuildBmp24 sets the resolution shown in both PelsPerMeter fields. Each
// row of 3 * 3 = 9 bytes is padded to 12, so two rows give biSizeImage 24 and bfSize 54 + 24 = 78.
// bfType 19778 is 0x4D42, the bytes 'B' then 'M' read as a little-endian 16-bit value.
TEST_F(BmptoolTest, InfoPrintsEveryHeaderField) {
    WriteBytes(source_, BuildBmp24(Picture(), 2835));
    const Outcome outcome = Run({"info", source_});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // The whole report must match exactly: one summary line, then every field of the file header
    // and the 40-byte info header, each name padded to a fixed column.
    EXPECT_EQ(outcome.out, source_ +
                               ": 3 x 2 pixels, 24 bits per pixel, BI_RGB, uncompressed\n"
                               "  bfType           19778 \"BM\"\n"
                               "  bfSize           78\n"
                               "  bfReserved1      0\n"
                               "  bfReserved2      0\n"
                               "  bfOffBits        54\n"
                               "  biSize           40\n"
                               "  biWidth          3\n"
                               "  biHeight         2\n"
                               "  biPlanes         1\n"
                               "  biBitCount       24\n"
                               "  biCompression    0\n"
                               "  biSizeImage      24\n"
                               "  biXPelsPerMeter  2835\n"
                               "  biYPelsPerMeter  2835\n"
                               "  biClrUsed        0\n"
                               "  biClrImportant   0\n");
}

// The first line says what the file holds: a top-down file by its height, one bit in the
// singular, the compression by its name.
TEST_F(BmptoolTest, InfoSummarisesWhatTheFileHolds) {
    // Each case sets the height, depth and compression of bare headers. Only the first printed
    // line is compared. The summary gives the absolute height, so -2 still reads "3 x 2", and it
    // adds "top-down". Compression 6 is named with its masks. Compression 4 at 24 bits is named as
    // a JPEG with no word about compression.
    struct Case {
        const char* what;
        std::int32_t height;
        std::uint16_t depth;
        std::uint32_t compression;
        const char* summary;
    } cases[] = {
        {"top-down", -2, 24, 0,
         ": 3 x 2 pixels, top-down, 24 bits per pixel, BI_RGB, uncompressed"},
        {"one bit", 2, 1, 0, ": 3 x 2 pixels, 1 bit per pixel, BI_RGB, uncompressed"},
        {"alpha masks", 2, 32, 6,
         ": 3 x 2 pixels, 32 bits per pixel, BI_ALPHABITFIELDS, colour and alpha masks"},
        {"JPEG inside", 2, 24, 4, ": 3 x 2 pixels, 24 bits per pixel, BI_JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpHeaders headers;
        headers.width = 3;
        headers.height = c.height;
        headers.bitCount = c.depth;
        headers.compression = c.compression;
        // Appends 64 zero bytes after the headers so the file is not refused as too short before
        // the summary is printed.
        Bytes bytes = headers.ToBytes();
        bytes.resize(bytes.size() + 64);
        WriteBytes(source_, bytes);
        const Outcome outcome = Run({"info", source_});
        // substr up to the first newline keeps the summary line only. If there is no newline, find
        // returns npos and substr keeps the whole output.
        EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), source_ + c.summary);
    }
}

// A file name holding double quotes must come out in the JSON with each quote escaped. An
// unreadable file still gets its own entry, carrying an "error" member, and makes the whole run
// exit with status 1. BuildBmp24 with no resolution argument gives 3780 in both PelsPerMeter
// fields.
TEST_F(BmptoolTest, InfoAsJsonListsEveryFileWithAnErrorForThoseItCannotRead) {
    const std::string quoted = dir_.File("say \"hi\".bmp");
    WriteBytes(quoted, BuildBmp24(Picture()));
    const Outcome outcome = Run({"info", "--json", quoted, dir_.File("missing.bmp")});
    EXPECT_EQ(outcome.status, 1);
    // In C++ source, each \\\" is a backslash followed by a quote, so this is the name as JSON
    // must spell it.
    std::string escaped = dir_.File("say \\\"hi\\\".bmp");
    EXPECT_EQ(outcome.out,
              "[\n  {\"file\": \"" + escaped +
                  "\",\n"
                  "   \"fileHeader\": {\"bfType\": 19778, \"bfSize\": 78, \"bfReserved1\": 0, "
                  "\"bfReserved2\": 0, \"bfOffBits\": 54},\n"
                  "   \"infoHeader\": {\"biSize\": 40, \"biWidth\": 3, \"biHeight\": 2, "
                  "\"biPlanes\": 1, \"biBitCount\": 24, \"biCompression\": 0, "
                  "\"biSizeImage\": 24, \"biXPelsPerMeter\": 3780, \"biYPelsPerMeter\": 3780, "
                  "\"biClrUsed\": 0, \"biClrImportant\": 0},\n"
                  "   \"supported\": true},\n"
                  "  {\"file\": \"" +
                  dir_.File("missing.bmp") + "\", \"error\": \"cannot read '" +
                  dir_.File("missing.bmp") + "': No such file or directory\"}\n]\n");
    // The error about the missing file appears on standard error as well as inside the JSON array.
    EXPECT_NE(outcome.err.find("missing.bmp"), std::string::npos);
}

// The colour table of an 8-bit file, as stored.
std::vector<Pixel> ColourTable(const Bytes& file) {
    // Reads up to 256 four-byte entries starting at offset 54, straight after a 40-byte info
    // header. Each entry's bytes go into Pixel in stored order. The loop stops at 1024 bytes of
    // table or at the end of the file, whichever comes first, so a short file gives a short table.
    std::vector<Pixel> table;
    for (std::size_t at = 54; at + 4 <= 54 + 1024 && at + 4 <= file.size(); at += 4) {
        table.push_back(Pixel{file[at], file[at + 1], file[at + 2], file[at + 3]});
    }
    return table;
}

// An 8-bit, two-pixel picture whose palette entry i holds the fields (i, 255 - i, 7, 0). Its one
// row uses indices 3 and 250, so a 24-bit conversion must give (3, 252, 7, 0) and (250, 5, 7, 0).
BmpLayout EightBitPicture() {
    BmpLayout layout;
    layout.depth = 8;
    layout.width = 2;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        layout.palette.push_back(Pixel{level, static_cast<std::uint8_t>(255 - level), 7, 0});
    }
    layout.rows = {{3, 250}};
    return layout;
}

TEST_F(BmptoolTest, ConvertChangesTheDepth) {
    WriteBytes(source_, BuildBmp(EightBitPicture()));
    // Converting to 24 bits replaces each index with its table colour, which is where the two
    // expected pixels come from.
    ExpectSilentSuccess(Run({"convert", source_, output_, "--depth", "24"}));
    const Bmp24File output = ParseBmp24(ReadBytes(output_));
    ASSERT_TRUE(output.valid);
    EXPECT_EQ(output.rows,
              (std::vector<std::vector<Pixel>>{{Pixel{3, 252, 7, 0}, Pixel{250, 5, 7, 0}}}));

    // --depth=4 is the equals form of the option. Offset 28 holds biBitCount, which must read 4.
    // Offset 10 holds bfOffBits: the 54 header bytes plus a 16-entry table of 4 bytes each, 54 +
    // 64 = 118.
    ExpectSilentSuccess(Run({"convert", source_, output_, "--depth=4"}));
    const Bytes fourBits = ReadBytes(output_);
    ASSERT_GE(fourBits.size(), 54u);
    EXPECT_EQ(Get16(fourBits, 28), 4u);
    EXPECT_EQ(Get32(fourBits, 10), 54u + 64u);
}

// Converting 8 bits to 8 bits must carry the source's 256-entry table across unchanged, entry for
// entry.
TEST_F(BmptoolTest, ConvertKeepsTheFilesColourTableAtTheSameDepth) {
    const BmpLayout layout = EightBitPicture();
    WriteBytes(source_, BuildBmp(layout));
    ExpectSilentSuccess(Run({"convert", source_, output_, "--depth", "8"}));
    EXPECT_EQ(ColourTable(ReadBytes(output_)), layout.palette);
}

// --grey at depth 8 writes a table whose entry i is (i, i, i, 0) for all 256 entries. -v reports
// the new depth.
TEST_F(BmptoolTest, ConvertAppliesTheGreyRamp) {
    WriteBytes(source_, BuildBmp24(Picture()));
    const Outcome outcome = Run({"-v", "convert", source_, output_, "--depth", "8", "--grey"});
    EXPECT_EQ(outcome.out, "wrote '" + output_ + "': 3 x 2 pixels at 8 bits per pixel\n");
    const std::vector<Pixel> table = ColourTable(ReadBytes(output_));
    ASSERT_EQ(table.size(), 256u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        EXPECT_EQ(table[i], (Pixel{level, level, level, 0})) << i;
    }
}

TEST_F(BmptoolTest, ConvertAndRescaleReportUnreadableSources) {
    // The same run-length layout as RunLengthLayout below, built inline. Under the contract's
    // reading both convert and rescale refuse it with status 1, naming RLE8.
    BmpLayout runLength;
    runLength.depth = 8;
    runLength.compression = 1;
    runLength.rows = {{0}};
    WriteBytes(source_, BuildBmp(runLength));
    ExpectFailure(Run({"convert", "--reading", "contract", source_, output_, "--depth", "24"}), 1,
                  "RLE8");
    ExpectFailure(Run({"rescale", "--reading", "contract", source_, output_, "P", "50"}), 1,
                  "RLE8");
    // Neither refusal may create the destination.
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// Widening one black and one white pixel to three puts the middle sample halfway between them. The
// exact midpoint 127.5 comes out as 127 in every channel. The lowercase mode "w" is taken as W.
TEST_F(BmptoolTest, RescaleResamplesBilinearly) {
    const Pixel black{0, 0, 0, 0};
    const Pixel white{255, 255, 255, 0};
    WriteBytes(source_, BuildBmp24({{black, white}}));
    ExpectSilentSuccess(Run({"rescale", source_, output_, "w", "3"}));
    const Bmp24File output = ParseBmp24(ReadBytes(output_));
    ASSERT_TRUE(output.valid);
    EXPECT_EQ(output.rows,
              (std::vector<std::vector<Pixel>>{{black, Pixel{127, 127, 127, 0}, white}}));
}

TEST_F(BmptoolTest, RescaleRefusesASizeBeyondTheLimit) {
    WriteBytes(source_, BuildBmp24(Picture()));
    // VALUE is the largest signed 32-bit number, which parses as a whole number. The refusal
    // therefore comes from the rescale itself, with status 1 rather than the usage status 2, and
    // nothing is written.
    ExpectFailure(Run({"rescale", source_, output_, "P", "2147483647"}), 1, "rescale");
    EXPECT_FALSE(std::filesystem::exists(output_));
}

// An OS/2 1.x bitmap of 24 bits: the 14-byte file header, the 12-byte info header
// (bcSize, bcWidth, bcHeight, bcPlanes, bcBitCount) and the rows.
Bytes CoreBitmap(std::uint16_t width, std::uint16_t height) {
    // The 24-bit row of width pixels is padded to a multiple of 4 bytes. For 3 pixels, 9 bytes
    // become 12, so a 3 x 2 file is 26 + 24 = 50 bytes.
    const auto rowBytes = static_cast<std::uint32_t>(PaddedRowBytes(width, 24));
    Bytes bytes = {'B', 'M'};
    // bfSize counts the 26 header bytes, 14 for the file header and 12 for the core header, plus
    // the pixel rows.
    Put32(bytes, 26 + rowBytes * height);
    // One 32-bit zero fills both 16-bit reserved fields.
    Put32(bytes, 0);
    // bfOffBits is 26: pixels begin straight after the 12-byte core header, with no colour table.
    Put32(bytes, 26);
    Put32(bytes, 12);
    Put16(bytes, width);
    Put16(bytes, height);
    Put16(bytes, 1);
    Put16(bytes, 24);
    // Every pixel byte is 0x40, so the rows are all one grey.
    bytes.resize(bytes.size() + rowBytes * height, 0x40);
    return bytes;
}

// Depth 8 with compression 1 and a single index row: the run-length layout that the contract's
// reading turns away.
BmpLayout RunLengthLayout() {
    BmpLayout layout;
    layout.depth = 8;
    layout.compression = 1;
    layout.rows = {{0}};
    return layout;
}

// The reader's own words for a header it turns away.
std::string ReaderReason(const BmpLayout& layout) {
    // Builds only the info-header fields the check needs, so the expected message comes from the
    // library's own FindHeaderProblem and DescribeHeaderProblem. The test then keeps up with the
    // library's wording instead of copying it.
    InfoHeader info;
    info.biBitCount = layout.depth;
    info.biCompression = layout.compression;
    info.biWidth = layout.width;
    info.biHeight = layout.height;
    return DescribeHeaderProblem(FindHeaderProblem(info), info).text;
}

// Command lines with their exit status and what they print: every command holds its
// sources to the same rules and gives the same reasons.
TEST_F(BmptoolTest, CommandLinesGiveTheirStatusAndMessage) {
    // All the sample files live in the fixture's temporary folder. Each is used by one or more
    // command lines in the cases table below.
    const std::string text = dir_.File("text.bmp");
    const std::string smallCore = dir_.File("os2-small.bmp");
    const std::string core = dir_.File("os2.bmp");
    const std::string runLength = dir_.File("rle.bmp");
    const std::string stub = dir_.File("stub.bmp");
    const std::string shortFile = dir_.File("short.bmp");
    const std::string short16 = dir_.File("short16.bmp");
    WriteBytes(text, Bytes(80, 'x'));
    // The 50-byte core file is smaller than 14 bytes of file header plus a 40-byte info header, so
    // it tests whether a file is judged by its real header size.
    WriteBytes(smallCore, CoreBitmap(3, 2));  // 50 bytes, shorter than the 40-byte header
    WriteBytes(core, CoreBitmap(20, 10));
    WriteBytes(runLength, BuildBmp(RunLengthLayout()));
    // 'B', 'M' and 18 more bytes make a 20-byte file. It begins like a BMP but cannot hold a full
    // file header and info header.
    WriteBytes(stub, {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    WriteBytes(source_, BuildBmp24(Picture()));
    // Four rows of three 24-bit pixels, 12 bytes each. The cut keeps the 54 header bytes, one
    // whole row and 5 bytes of the next, so the file holds 1 of 4 rows in full.
    Bytes cut = BuildBmp24({Picture()[0], Picture()[1], Picture()[0], Picture()[1]});
    cut.resize(54 + 12 + 5);  // one whole row of four, and part of the next
    WriteBytes(shortFile, cut);
    // A 16-bit picture two pixels wide, with 4-byte rows, three rows high. The cut keeps two whole
    // rows and one 2-byte pixel of the third.
    BmpLayout sixteen;
    sixteen.depth = 16;
    sixteen.width = 2;
    sixteen.height = 3;
    sixteen.rows = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    Bytes cut16 = BuildBmp(sixteen);
    cut16.resize(54 + 4 + 4 + 2);
    WriteBytes(short16, cut16);
    const std::string huge = dir_.File("huge.bmp");
    // 65536 x 4097 is 268500992 pixels, past the limit. Only the headers are written, so the size
    // check must come before any pixel is read.
    BmpLayout hugeLayout;
    hugeLayout.width = 65536;
    hugeLayout.height = 4097;
    WriteBytes(huge, BuildBmp(hugeLayout));  // headers alone

    // The expected messages are built once and shared across commands, because every command must
    // give the same reason for the same source.
    const std::string notBmp = "'" + text + "' is not a BMP file (it does not begin with \"BM\")";
    const std::string device = "'/dev/zero' is not a regular file";
    const std::string os2 =
        "OS/2 1.x bitmaps (12-byte info header) are not read by the contract's reading";
    const std::string rle = ReaderReason(RunLengthLayout());
    // The note for the cut 24-bit file under the default reading: the missing rows come out white.
    const std::string note = "'" + shortFile +
                             "' ends before its pixel data does: it holds 1 of 4 rows in full; "
                             "the other rows are white\n";
    // out and err each hold a fragment that must appear in that stream, or "" meaning the stream
    // must be empty. Reading from the cases: info describes the OS/2 file and the run-length file
    // with status 0, listing why the library does not read them, while crop, convert and rescale
    // refuse both under the contract with status 1. The cut 16-bit file under the contract fills
    // past its end by repeating the last pixel it holds, not with white.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string out;  // a fragment of standard output, or "" for none at all
        std::string err;  // likewise for standard error
    } cases[] = {
        {{"info", text}, 1, "", notBmp},
        {{"crop", text, output_, "1", "1", "0", "0"}, 1, "", notBmp + "; nothing was written"},
        {{"convert", text, output_, "--depth", "8"}, 1, "", notBmp},
        {{"info", "/dev/zero"}, 1, "", device},
        {{"crop", "/dev/zero", output_, "4", "4", "0", "0"}, 1, "", device},
        {{"rescale", "/dev/zero", output_, "P", "50"}, 1, "", device},
        {{"info", stub}, 1, "", "is too short for a BMP file (20 bytes)"},
        {{"info", smallCore}, 0, "3 x 2 pixels, 24 bits per pixel, OS/2 1.x bitmap", ""},
        {{"info", "--reading", "contract", core},
         0,
         "  not read by the library: " + os2 + "\n",
         ""},
        {{"crop", "--reading", "contract", core, output_, "1", "1", "0", "0"},
         1,
         "",
         os2 + "; nothing was written"},
        {{"crop", "--reading", "contract", smallCore, output_, "1", "1", "0", "0"}, 1, "", os2},
        {{"convert", "--reading", "contract", core, output_, "--depth", "24"}, 1, "", os2},
        {{"rescale", "--reading", "contract", core, output_, "P", "50"}, 1, "", os2},
        {{"convert", huge, output_, "--depth", "24"},
         1,
         "",
         "65536 x 4097 pixels are more than the 268435456 pixels an image may hold"},
        {{"info", "--reading", "contract", runLength},
         0,
         "  not read by the library: " + rle + "\n",
         ""},
        {{"crop", "--reading", "contract", runLength, output_, "1", "1", "0", "0"}, 1, "", rle},
        {{"crop", shortFile, output_, "3", "4", "0", "0"}, 0, "", "warning: " + note},
        {{"-v", "crop", shortFile, output_, "3", "4", "0", "0"}, 0, "wrote", note},
        {{"-v", "convert", shortFile, output_, "--depth", "8"}, 0, "wrote", note},
        {{"-v", "crop", "--reading", "contract", short16, output_, "2", "3", "0", "0"},
         0,
         "wrote",
         "it holds 2 of 3 rows in full; the pixels after its end repeat the last one it holds"},
        {{"-v", "crop", source_, output_, "0", "5", "0", "0"},
         0,
         "1 x 1 pixels at 24 bits per pixel\n",
         "a WIDTH or HEIGHT below 1 gives a 1 x 1 file of one white pixel\n"},
    };
    // Joins the arguments with spaces so a failure names the command line that produced it.
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        // Pairs each stream with its expected fragment so standard output and standard error are
        // checked by the same rule.
        for (const auto& [printed, fragment] :
             {std::pair{outcome.out, c.out}, std::pair{outcome.err, c.err}}) {
            // An empty fragment demands an empty stream, so stray output is caught too.
            if (fragment.empty()) {
                EXPECT_EQ(printed, "");
            } else {
                EXPECT_NE(printed.find(fragment), std::string::npos) << printed;
            }
        }
    }
}

// A HEIGHT of -1 is below 1, so crop writes a 1 x 1 file holding one white pixel instead of
// failing. It exits with status 0 and a warning naming the destination.
TEST_F(BmptoolTest, CropBelowOnePixelWritesOneWhitePixel) {
    WriteBytes(source_, BuildBmp24(Picture()));
    const Outcome outcome = Run({"crop", source_, output_, "3", "-1", "1", "1"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err,
              "bmptool crop: warning: '" + output_ +
                  "': a WIDTH or HEIGHT below 1 gives a 1 x 1 file of one white pixel\n");
    const Bmp24File output = ParseBmp24(ReadBytes(output_));
    ASSERT_TRUE(output.valid);
    EXPECT_EQ(output.rows, (std::vector<std::vector<Pixel>>{{Pixel{255, 255, 255, 0}}}));
}

// Under the contract's reading, info lists the 12-byte core header's own fields, bcSize through
// bcBitCount, and not info-header fields. It still exits with status 0 while stating that the
// library does not read the file. bfSize is the 50 bytes CoreBitmap(3, 2) writes.
TEST_F(BmptoolTest, InfoShowsTheRealFieldsOfAnOs2Bitmap) {
    WriteBytes(source_, CoreBitmap(3, 2));
    Outcome outcome = Run({"info", "--reading", "contract", source_});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, source_ +
                               ": 3 x 2 pixels, 24 bits per pixel, OS/2 1.x bitmap\n"
                               "  bfType           19778 \"BM\"\n"
                               "  bfSize           50\n"
                               "  bfReserved1      0\n"
                               "  bfReserved2      0\n"
                               "  bfOffBits        26\n"
                               "  bcSize           12\n"
                               "  bcWidth          3\n"
                               "  bcHeight         2\n"
                               "  bcPlanes         1\n"
                               "  bcBitCount       24\n"
                               "  not read by the library: OS/2 1.x bitmaps (12-byte info "
                               "header) are not read by the contract's reading\n");
    // The JSON form carries the core fields under "coreHeader" and adds "supported": false with
    // the same reason.
    outcome = Run({"info", "--reading", "contract", "--json", source_});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "[\n  {\"file\": \"" + source_ +
                  "\",\n"
                  "   \"fileHeader\": {\"bfType\": 19778, \"bfSize\": 50, \"bfReserved1\": 0, "
                  "\"bfReserved2\": 0, \"bfOffBits\": 26},\n"
                  "   \"coreHeader\": {\"bcSize\": 12, \"bcWidth\": 3, \"bcHeight\": 2, "
                  "\"bcPlanes\": 1, \"bcBitCount\": 24},\n"
                  "   \"supported\": false, \"reason\": \"OS/2 1.x bitmaps (12-byte info "
                  "header) are not read by the contract's reading\"}\n]\n");
}

// Linux file names are bytes: one that is not UTF-8 is cropped like any other, and
// info --json writes it as JSON that Python and jq read, Python giving back the bytes.
TEST_F(BmptoolTest, NamesThatAreNotUtf8) {
    // Linux file names are arbitrary bytes. 0xff and 0xe9 standing alone are not valid UTF-8,
    // while the pair 0xc3 0xa9 is a valid two-byte sequence. The destination holds a lone 0x80, a
    // continuation byte with nothing before it.
    const std::string source = dir_.File("in-\xff\xe9-\xc3\xa9.bmp");
    const std::string destination = dir_.File("out-\x80.bmp");
    WriteBytes(source, BuildBmp24(Picture()));
    // A full-size crop of 3 x 2 at 0, 0 must copy the picture unchanged whatever its names are.
    ExpectSilentSuccess(Run({"crop", source, destination, "3", "2", "0", "0"}));
    const Bmp24File output = ParseBmp24(ReadBytes(destination));
    ASSERT_TRUE(output.valid);
    EXPECT_EQ(output.rows, Picture());

    const Outcome listing = Run({"info", "--json", source, destination});
    ASSERT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("in-\\udcff\\udce9-\xc3\xa9.bmp\""), std::string::npos);
    const std::string json = dir_.File("listing.json");
    WriteBytes(json, Bytes(listing.out.begin(), listing.out.end()));
    // Python reads the JSON as UTF-8 and writes each name back as raw bytes followed by '|', so
    // its output must equal the two original names byte for byte.
    if (::access("/usr/bin/python3", X_OK) == 0) {
        const Outcome python =
            RunProgram({"/usr/bin/python3", "-c",
                        "import json, os, sys\n"
                        "for entry in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                        "    sys.stdout.buffer.write(os.fsencode(entry['file']) + b'|')\n",
                        json});
        EXPECT_EQ(python.status, 0) << python.err;
        EXPECT_EQ(python.out, source + "|" + destination + "|");
    } else {
        // A missing python3 counts as a test failure, not a skip, so the check is never silently
        // lost.
        ADD_FAILURE() << "/usr/bin/python3 not found (Debian package python3)";
    }
    if (::access("/usr/bin/jq", X_OK) == 0) {
        // jq must parse the same file and find the second entry's width. That entry is the crop,
        // which is 3 pixels wide.
        const Outcome jq = RunProgram({"/usr/bin/jq", "-r", ".[1].infoHeader.biWidth", json});
        EXPECT_EQ(jq.status, 0) << jq.err;
        EXPECT_EQ(jq.out, "3\n");
    } else {
        ADD_FAILURE() << "/usr/bin/jq not found (Debian package jq)";
    }
}

// Refusals that root does not meet: a folder without write permission, tried as an
// unprivileged user, and a read-only file system, mounted for the test.
TEST_F(BmptoolTest, DestinationReasonsFromPermissionsAndMounts) {
    namespace fs = std::filesystem;
    // The first part needs a folder without write permission that the running user can still
    // enter. The second needs a read-only mount. Each part skips only when the system cannot
    // provide its setting.
    WriteBytes(source_, BuildBmp24(Picture()));
    // The child's program, module and files lie where user nobody can reach them, not in
    // the build tree, which may sit in a folder closed to others.
    const TempDir shared(Reach::kEveryone);
    // ZORO_BMPTOOL_COMMAND may be several words. Its last word is taken as the program's path,
    // which is copied into the shared folder and put back in place of the original path.
    std::vector<std::string> command = {ZORO_BMPTOOL_COMMAND};
    const fs::path program = shared.Path() / fs::path(command.back()).filename();
    const fs::path module = fs::path(ZORO_MODULE_PATH);
    fs::copy_file(command.back(), program);
    // The module is copied into the same shared folder as the program.
    fs::copy_file(module, shared.Path() / module.filename());
    command.back() = program.string();
    const std::string source = shared.File("source.bmp");
    fs::copy_file(source_, source);
    // 0644 on the copied source, so user nobody can read it.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    const fs::path closed = shared.Path() / "closed";
    fs::create_directories(closed);
    // 0511 on the folder: everyone may enter it, but no one except root may create files in it.
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    std::vector<std::string> crop;
    // Root would ignore the missing write bit, so when running as root the crop is started through
    // setpriv as uid and gid 65534 with no extra groups. Otherwise the current user runs it, and
    // as the owner lacking the write bit is refused anyway.
    if (::geteuid() == 0) {
        crop = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    crop.insert(crop.end(), command.begin(), command.end());
    crop.insert(crop.end(), {"crop", source, (closed / "out.bmp").string(), "1", "1", "0", "0"});
    const Outcome denied = RunProgram(crop);
    // If the child failed for another reason (setpriv was not available, or user nobody could not
    // load the module or read the source), the permission message cannot be expected. The skip is
    // then deferred until the read-only check has also run.
    const bool unreachable = denied.err.find("cannot load the module") != std::string::npos ||
                             denied.err.find("setpriv") != std::string::npos ||
                             denied.err.find("cannot read") != std::string::npos;
    if (!unreachable) {
        ExpectFailure(denied, 1,
                      "cannot write '" + (closed / "out.bmp").string() + "': Permission denied");
    }

    const fs::path mountPoint = dir_.Path() / "read-only";
    fs::create_directories(mountPoint);
    // Mounting needs privileges many test hosts lack. Without them the read-only part is skipped,
    // and the permission part has already run.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV,
                "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a read-only tmpfs here: " << std::strerror(errno);
    }
    const Outcome readOnly =
        Run({"crop", source_, (mountPoint / "out.bmp").string(), "1", "1", "0", "0"});
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    ExpectFailure(readOnly, 1, "Read-only file system");
    // The skip for the unreachable case comes last, after the read-only check has been counted.
    if (unreachable) {
        GTEST_SKIP() << "user nobody cannot run bmptool on a file of " << shared.Path()
                     << " here: " << denied.err;
    }
}

}  // namespace
}  // namespace zoro

namespace zoro {
namespace {

// What only the full reading takes: every command reads it by default, and holds it to the
// contract's rules when told.
TEST_F(BmptoolTest, TheFullReadingIsTheDefaultAndTheContractsOnRequest) {
    // HandMadeFullReadingFiles yields files that the full reading must accept. Each is loaded by
    // the full reading first, to serve as the reference for what every command should see.
    for (const HandMadeFile& file : HandMadeFullReadingFiles()) {
        SCOPED_TRACE(file.name);
        WriteBytes(source_, file.bytes);
        BitmapImage full;
        ASSERT_TRUE(full.LoadFromFile(source_.c_str(), Reading::kFull));

        // convert rescues the file: what it writes, the contract's reading takes alike.
        ExpectSilentSuccess(Run({"convert", source_, output_, "--depth", "24"}));
        BitmapImage converted;
        // LoadFromFile without a Reading argument is the contract's reading. The 24-bit file
        // convert writes must load under it and give the full reading's colours, with alpha
        // zeroed.
        ASSERT_TRUE(converted.LoadFromFile(output_.c_str()));
        std::vector<Pixel> colours = Pixels(full);
        for (Pixel& p : colours) {
            p.alpha = 0;  // 24 bits hold none
        }
        EXPECT_EQ(Pixels(converted), colours);

        // A run-length file cut short shows it only as the pass decodes it, and is warned of.
        const Outcome crop = Run({"crop", source_, output_, "2", "2", "1", "1"});
        EXPECT_EQ(crop.status, 0);
        EXPECT_TRUE(crop.err.empty() ||
                    crop.err.find("ends before its pixel data does") != std::string::npos)
            << crop.err;
        BitmapImage cropped;
        ASSERT_TRUE(cropped.LoadFromFile(output_.c_str()));
        EXPECT_EQ(cropped.PixelValue(1, 0), full.PixelValue(2, 1));

        BitmapImage byContract;
        // When the contract's reading also takes the file, there is no refusal to check and the
        // loop moves on.
        if (byContract.LoadFromFile(source_.c_str())) {
            continue;  // only its table or header size is new; the contract takes it too
        }
        // Removing output_ first makes the existence check below see only what the refused crop
        // might have written.
        std::filesystem::remove(output_);
        const Outcome contract =
            Run({"crop", "--reading", "contract", source_, output_, "2", "2", "1", "1"});
        // A contract-reading crop of a file that only the full reading takes must fail with status
        // 1, say nothing was written, and create no destination.
        EXPECT_EQ(contract.status, 1);
        EXPECT_NE(contract.err.find("nothing was written"), std::string::npos) << contract.err;
        EXPECT_FALSE(std::filesystem::exists(output_));
    }
}

TEST_F(BmptoolTest, ReadingOptionsThatCannotBeTaken) {
    WriteBytes(source_, BuildBmp24(Picture()));
    // Only 'contract' and 'full' are readings. Anything else is a usage error with status 2 that
    // quotes the rejected value.
    ExpectFailure(Run({"info", "--reading", "loose", source_}), 2,
                  "--reading must be 'contract' or 'full', not 'loose'");
    // A module always crops by the contract's reading, so --module together with --reading full is
    // refused at parse time with status 2, before /nowhere.so is ever opened.
    ExpectFailure(Run({"crop", "--module", "/nowhere.so", "--reading", "full", source_, output_,
                       "1", "1", "0", "0"}),
                  2, "--module crops by the contract's reading");
    EXPECT_NE(Run({"convert", "--help"}).out.find("--reading R"), std::string::npos);
}

// The full reading's refusals, each with its reason, from info and crop alike.
TEST_F(BmptoolTest, TheFullReadingsRefusalsGiveTheirReasons) {
    // Each case is a bare header whose combination the full reading refuses. The info-header size
    // changes what a compression code means: with a 40-byte header 4 is named JPEG, while with a
    // 64-byte header 3 and 4 are named OS/2 Huffman 1D and OS/2 RLE24.
    struct Case {
        std::uint32_t infoSize;
        std::uint16_t depth;
        std::uint32_t compression;
        std::int32_t height;
        const char* reason;
    } cases[] = {
        {40, 24, 4, 2, "a JPEG image inside a BMP file is not supported"},
        {40, 24, 5, 2, "a PNG image inside a BMP file is not supported"},
        {40, 32, 11, 2, "CMYK pixels (compression 11) are not supported"},
        {64, 24, 3, 2, "OS/2 Huffman 1D compression is not supported"},
        {64, 24, 4, 2, "OS/2 RLE24 compression is not supported"},
        {40, 24, 1, 2, "RLE8 compression needs 8 bits per pixel, not 24"},
        {40, 8, 1, -2, "run-length compressed files stored top row first are not supported"},
        {100, 24, 0, 2, "an info header of 100 bytes is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        BmpHeaders headers;
        headers.infoSize = c.infoSize;
        headers.bitCount = c.depth;
        headers.compression = c.compression;
        headers.height = c.height;
        // bfOffBits points just past the info header, and 64 zero bytes follow, so each file fails
        // on its header and not on its length.
        headers.offBits = 14 + c.infoSize;
        Bytes bytes = headers.ToBytes();
        bytes.resize(14 + c.infoSize + 64, 0);
        WriteBytes(source_, bytes);
        const Outcome info = Run({"info", source_});
        // info still exits with status 0 and lists the reason under "not read by the library:".
        // crop refuses with status 1 and the same reason.
        EXPECT_EQ(info.status, 0);
        EXPECT_NE(info.out.find(std::string("not read by the library: ") + c.reason),
                  std::string::npos)
            << info.out;
        ExpectFailure(Run({"crop", source_, output_, "1", "1", "0", "0"}), 1, c.reason);
    }
}

// info shows the masks the pixels are read with, the colour space and profile of a V5
// header, and where the two readings give other colours; crop -v says the same.
TEST_F(BmptoolTest, InfoShowsMasksColourSpaceAndWhereTheReadingsDiffer) {
    // Only the hand-made file with this name is written as the source. It carries a V5 header with
    // an embedded profile.
    for (const HandMadeFile& file : HandMadeFullReadingFiles()) {
        if (file.name == "V5 with an embedded profile") {
            WriteBytes(source_, file.bytes);
        }
    }
    Outcome outcome = Run({"info", source_});
    // The report names the V5 header and shows bV4CSType with its hex value. It gives the
    // profile's offset and size as stored in the info header and states that the profile is passed
    // over.
    EXPECT_NE(outcome.out.find(", V5 header\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  bV4CSType        embedded profile (0x4D424544)\n"),
              std::string::npos);
    EXPECT_NE(outcome.out.find("  bV5ProfileData   124\n  bV5ProfileSize   16\n"),
              std::string::npos);
    EXPECT_NE(outcome.out.find("  an embedded colour profile of 16 bytes at offset 124 of the "
                               "info header; passed over, not applied\n"),
              std::string::npos);
    outcome = Run({"info", "--json", source_});
    // The JSON gives bV4CSType in decimal: 1296188740 is 0x4D424544.
    EXPECT_NE(outcome.out.find("\"colourSpace\": {\"bV4CSType\": 1296188740, "), std::string::npos)
        << outcome.out;

    BmpLayout masked;
    masked.depth = 32;
    masked.compression = 3;
    // Ten-bit masks for red, green and blue with no alpha mask. info lists the masks the pixels
    // are read with, including the zero alpha mask.
    masked.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
    masked.rows = {{1, 2, 3, 4}};
    WriteBytes(source_, BuildBmp(masked));
    outcome = Run({"info", source_});
    EXPECT_NE(outcome.out.find("  redMask          0x3FF00000\n  greenMask        0x000FFC00\n"
                               "  blueMask         0x000003FF\n  alphaMask        0x00000000\n"),
              std::string::npos)
        << outcome.out;

    BmpLayout sixteen;
    sixteen.depth = 16;
    // One 16-bit pixel stored as the bytes 0xFF, 0x7F. The two readings turn its channels into
    // different colours, and both info and crop -v must say so.
    sixteen.rows = {{0xFF, 0x7F}};
    WriteBytes(source_, BuildBmp(sixteen));
    const std::string differ =
        "the two readings give other colours: the contract's multiplies "
        "each 16-bit channel by 8, the full reading scales it to 0 to 255";
    EXPECT_NE(Run({"info", source_}).out.find("  " + differ + "\n"), std::string::npos);
    EXPECT_NE(Run({"-v", "crop", source_, output_, "1", "1", "0", "0"}).out.find(differ + "\n"),
              std::string::npos);

    // An 8-bit header whose bfOffBits leaves room for only 3 four-byte table entries, 54 + 12.
    // Four bytes of value 1 follow as pixel data.
    BmpHeaders shortTable;
    shortTable.bitCount = 8;
    shortTable.offBits = 54 + 4 * 3;
    Bytes bytes = shortTable.ToBytes();
    bytes.resize(54 + 12 + 4, 1);
    WriteBytes(source_, bytes);
    // info reports how short the table is and what each reading gives for an index past it: white
    // from the contract's reading, grey (i, i, i) from the full reading.
    EXPECT_NE(Run({"info", source_})
                  .out.find("  the colour table holds 3 of 256 entries: past them the contract's "
                            "reading gives white, the full reading grey (i, i, i) for index i\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zoro

namespace zoro {
namespace {

// A picture of 13 x 7 with a colour for each pixel, as source_.
void WriteVariedSource(const std::string& path) {
    // Paint fills a 24-bit 13 x 7 image. The test below states that every pixel gets a different
    // colour. ASSERT_TRUE returns from this helper only, so a failed save does not by itself stop
    // the calling test.
    BitmapImage image;
    Paint(image, 24, 13, 7);
    ASSERT_TRUE(image.SaveToFile(path.c_str()));
}

// Every tile is the crop of its rectangle, cut at the picture's edge or padded; tiles
// overlap as asked and take the names the pattern gives.
TEST_F(BmptoolTest, TileCutsThePictureIntoTheCropsOfItsTiles) {
    // The nested folder "tiles/deeper" does not exist beforehand, so tile must create the folders
    // in its path.
    WriteVariedSource(source_);
    const std::string folder = dir_.File("tiles/deeper");
    // width and height give the tile size that --size sets. pad marks whether edge tiles keep the
    // full size instead of being cut to the picture.
    struct Case {
        std::vector<std::string> options;
        std::int32_t width, height, step;
        bool pad;
    } cases[] = {
        {{"--size", "5"}, 5, 5, 5, false},
        {{"--size", "4x3", "--pad"}, 4, 3, 0, true},
        {{"--overlap", "1", "--size", "5x4"}, 5, 4, 0, false},
    };
    for (const Case& c : cases) {
        // options[1] is the value given to the first option, which labels the case.
        SCOPED_TRACE(c.options[1]);
        // Removing the whole tree gives every case an empty folder, so the final file count counts
        // that case's tiles alone.
        std::filesystem::remove_all(dir_.File("tiles"));
        std::vector<std::string> arguments = {"tile", source_, folder, "--name",
                                              "t{row}.{column}@{left},{top}.bmp"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ExpectSilentSuccess(Run(arguments));
        // Only the case that opens with --overlap uses an overlap, of 1. The step between tile
        // origins is the tile size less the overlap.
        const std::int32_t overlap = c.options[0] == "--overlap" ? 1 : 0;
        const std::int32_t stepX = c.width - overlap, stepY = c.height - overlap;
        int tiles = 0;
        // Walks the tiles the way tile must lay them out. With --size 5, lefts 0, 5, 10 and tops
        // 0, 5 give 6 tiles, and the right-hand tiles are 3 wide. With 4x3 and --pad, lefts 0, 4,
        // 8, 12 and tops 0, 3, 6 give 12 tiles, all 4 x 3. With 5x4 and overlap 1, steps of 4 and
        // 3 give lefts 0, 4, 8 and tops 0, 3: 6 tiles.
        for (std::int32_t row = 0, top = 0;; ++row, top += stepY) {
            for (std::int32_t column = 0, left = 0;; ++column, left += stepX) {
                const std::string name = folder + "/t" + std::to_string(row) + "." +
                                         std::to_string(column) + "@" + std::to_string(left) + "," +
                                         std::to_string(top) + ".bmp";
                // A padded tile keeps its full size and is cropped past the edge. Otherwise it is
                // cut to the 13 x 7 picture.
                const std::int32_t w = c.pad ? c.width : std::min(c.width, 13 - left);
                const std::int32_t h = c.pad ? c.height : std::min(c.height, 7 - top);
                // Each tile must equal byte for byte what a single crop of its rectangle writes.
                ExpectSilentSuccess(
                    Run({"crop", source_, output_, std::to_string(w), std::to_string(h),
                         std::to_string(left), std::to_string(top)}));
                EXPECT_EQ(ReadBytes(name), ReadBytes(output_)) << name;
                ++tiles;
                // The column ends once a tile reaches the right edge, and the row loop below ends
                // the same way at the bottom.
                if (left + c.width >= 13) {
                    break;
                }
            }
            if (top + c.height >= 7) {
                break;
            }
        }
        // The folder must hold exactly the counted tiles: no extra or misnamed files.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  tiles);
    }
    ExpectFailure(Run({"tile", source_, folder}), 2, "--size W or WxH is required");
    ExpectFailure(Run({"tile", source_, folder, "--size", "4", "--overlap", "4"}), 2,
                  "--overlap must be");
    std::filesystem::remove_all(dir_.File("tiles"));
    // A name pattern without {column} gives two tiles in one row the same name. This is a usage
    // error found before anything is written, so the removed folder must not come back.
    ExpectFailure(Run({"tile", source_, folder, "--size", "4", "--name", "row-{row}.bmp"}), 2,
                  "two tiles the same name");
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Each line of a --regions list gets what the single crop writes, in one pass; a line
// that fails is reported and the others are written.
TEST_F(BmptoolTest, CropRegionsGivesEachLineTheSingleCrop) {
    // Each region is written in one run and then compared with the single crop of the same
    // rectangle.
    WriteVariedSource(source_);
    const std::string list = dir_.File("list.txt");
    const std::vector<std::vector<std::string>> lines = {
        {"4", "3", "2", "1"}, {"20", "9", "-4", "-2"}, {"1", "1", "12", "6"}, {"0", "2", "1", "1"}};
    // The first line is a comment and the second is blank, so region i sits on line i + 3 of the
    // list. Fields are separated by runs of spaces or a tab. Each destination holds a space, so
    // everything after the fourth field is taken as the name.
    std::string text = "# width height left top destination\n\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i][0] + " " + lines[i][1] + "  " + lines[i][2] + "\t" + lines[i][3] + " " +
                dir_.File("region " + std::to_string(i) + ".bmp") + "\n";
    }
    WriteBytes(list, Bytes(text.begin(), text.end()));
    // The list is read from the named file, or from standard input when given as "-", with the
    // file's contents supplied as input.
    for (const bool standardInput : {false, true}) {
        SCOPED_TRACE(standardInput ? "from standard input" : "from a file");
        const Outcome all = standardInput ? Run({"crop", source_, "--regions", "-"}, list)
                                          : Run({"crop", source_, "--regions", list, "--quiet"});
        EXPECT_EQ(all.status, 0);
        EXPECT_NE(all.err.find("warning: line 6, '" + dir_.File("region 3.bmp") +
                               "': a WIDTH or HEIGHT below 1"),
                  std::string::npos)
            << all.err;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(
                Run({"crop", source_, output_, lines[i][0], lines[i][1], lines[i][2], lines[i][3]})
                    .status,
                0);
            EXPECT_EQ(ReadBytes(dir_.File("region " + std::to_string(i) + ".bmp")),
                      ReadBytes(output_))
                << i;
        }
    }
    const std::string broken =
        "3 3 0 0 " + dir_.File("kept.bmp") + "\n3 3 0 0 " + dir_.File("none/lost.bmp") + "\n";
    WriteBytes(list, Bytes(broken.begin(), broken.end()));
    ExpectFailure(Run({"crop", source_, "--regions", list}), 1,
                  "cannot write '" + dir_.File("none/lost.bmp") + "': No such file or directory");
    EXPECT_TRUE(std::filesystem::exists(dir_.File("kept.bmp")));
    // A line with too few fields is a usage error with status 2, reported by its line number.
    WriteBytes(list, {'3', ' ', 'x', '\n'});
    ExpectFailure(Run({"crop", source_, "--regions", list}), 2,
                  "line 1: expected W H LEFT TOP DEST");
    // With --regions, the destinations come from the list, so a DESTINATION operand is refused.
    ExpectFailure(Run({"crop", source_, output_, "--regions", list}), 2,
                  "with --regions, expected SOURCE alone");
}

// crop --reduce, crop --regions --reduce, tile --reduce and thumbnail store the means of
// their cells, at 24 bits or with --alpha at 32 where the source has alpha.
TEST_F(BmptoolTest, ReducedCommandsStoreTheMeansOfTheirCells) {
    // The full reading's pixels are the reference the expected results are computed from.
    WriteVariedSource(source_);
    BitmapImage picture;
    ASSERT_TRUE(picture.LoadFromFile(source_.c_str(), Reading::kFull));
    // Builds the expected pixels in two steps: take the rectangle under the given edge rule,
    // without alpha, then take the means of factor x factor cells.
    const auto reduced = [&](std::int32_t w, std::int32_t h, std::int32_t left, std::int32_t top,
                             EdgeRule edges, std::int32_t factor) {
        return ReferenceReduction(ReferenceRectangle(picture, w, h, left, top, edges, false),
                                  factor);
    };
    // crop --reduce 3 takes the 10 x 5 rectangle at -2, 4, with edges repeated as the plain crop
    // does, and stores the means of its 3 x 3 cells.
    ExpectSilentSuccess(Run({"crop", source_, output_, "10", "5", "-2", "4", "--reduce", "3"}));
    ExpectFilePixels(output_, reduced(10, 5, -2, 4, EdgeRule::kRepeat, 3), false);

    const std::string list = dir_.File("list.txt");
    const std::string text =
        "4 3 2 1 " + dir_.File("a.bmp") + "\n13 7 0 0 " + dir_.File("b.bmp") + "\n";
    WriteBytes(list, Bytes(text.begin(), text.end()));
    // Each region of a --regions list is reduced exactly as the single crop would be.
    ExpectSilentSuccess(Run({"crop", source_, "--regions", list, "--reduce", "2"}));
    ExpectFilePixels(dir_.File("a.bmp"), reduced(4, 3, 2, 1, EdgeRule::kRepeat, 2), false);
    ExpectFilePixels(dir_.File("b.bmp"), reduced(13, 7, 0, 0, EdgeRule::kRepeat, 2), false);

    // The picture reduced by 2 is 7 x 4: tiles of 3 start at columns 0, 3, 6 and rows 0, 3.
    const std::string folder = dir_.File("tiles");
    ExpectSilentSuccess(Run(
        {"tile", source_, folder, "--size", "3", "--reduce", "2", "--name", "{row}-{column}.bmp"}));
    EXPECT_EQ(Listing(folder).size(), 6u);
    // In source pixels, tile row 1, column 1 is the 6 x 6 square at 6, 6. Edges are cut, not
    // repeated, so its rows stop at the picture's last row.
    ExpectFilePixels(folder + "/1-1.bmp", reduced(6, 6, 6, 6, EdgeRule::kCut, 2), false);

    // Within 5 x 5, 13 x 7 is 5 x 3 (7 * 5 / 13 = 2.69).
    ExpectSilentSuccess(Run({"thumbnail", source_, output_, "--size", "5"}));
    ExpectFilePixels(
        output_,
        ReferenceReduction(ReferenceRectangle(picture, 13, 7, 0, 0, EdgeRule::kRepeat, false), 1, 5,
                           3),
        false);
    // A 100 x 2 box is bounded by its height: 13 * 2 / 7 = 3.71 gives 4 x 2.
    const Outcome said = Run({"thumbnail", source_, output_, "--size", "100x2", "-v"});
    EXPECT_EQ(said.status, 0);
    EXPECT_NE(said.out.find("4 x 2 pixels at 24 bits"), std::string::npos) << said.out;

    // A 32-bit painted source has alpha. With --alpha, the 6 x 6 thumbnail is 6 x 3 (7 * 6 / 13 =
    // 3.23) and its means include alpha.
    BitmapImage withAlpha;
    Paint(withAlpha, 32, 13, 7);
    ASSERT_TRUE(withAlpha.SaveToFile(source_.c_str()));
    ExpectSilentSuccess(Run({"thumbnail", source_, output_, "--size", "6x6", "--alpha"}));
    ExpectFilePixels(
        output_,
        ReferenceReduction(ReferenceRectangle(withAlpha, 13, 7, 0, 0, EdgeRule::kRepeat, true), 1,
                           6, 3),
        true);
    // crop --alpha keeps 32 bits, and each pixel comes through alpha included.
    ExpectSilentSuccess(Run({"crop", source_, output_, "4", "4", "0", "0", "--alpha"}));
    BitmapImage kept;
    ASSERT_TRUE(kept.LoadFromFile(output_.c_str(), Reading::kFull));
    EXPECT_EQ(kept.Depth(), 32);
    EXPECT_EQ(kept.PixelAt(1, 2), withAlpha.PixelAt(1, 2));

    // --reduce must be at least 1. Reduction and --module cannot be combined, and both are usage
    // errors. A thumbnail with no --size is also a usage error, while a missing source exits with
    // status 1.
    ExpectFailure(Run({"crop", source_, output_, "4", "4", "0", "0", "--reduce", "0"}), 2,
                  "--reduce must be a whole number from 1");
    ExpectFailure(
        Run({"crop", source_, output_, "4", "4", "0", "0", "--reduce", "2", "--module", "x.so"}), 2,
        "are the library's, not the module's");
    ExpectFailure(Run({"thumbnail", source_, output_}), 2, "--size W or WxH is required");
    ExpectFailure(Run({"thumbnail", dir_.File("missing.bmp"), output_, "--size", "8"}), 1,
                  "No such file");
}

// pyramid writes the description and every level's tiles; shapes it cannot tile, and
// formats it was not built with, are usage errors.
TEST_F(BmptoolTest, PyramidWritesEveryLevelAndItsDescription) {
    // Each level halves the one above, rounding up: 13 x 7, 7 x 4, 4 x 2, 2 x 1, 1.
    WriteVariedSource(source_);  // 13 x 7: levels of 1, 2 x 1, 4 x 2, 7 x 4 and 13 x 7
    const std::string out = dir_.File("deep/zoom");
    // Writes out + ".dzi" and the tiles under out + "_files", creating the missing folder "deep"
    // on the way.
    ExpectSilentSuccess(
        Run({"pyramid", source_, out, "--tile-size", "4", "--overlap", "1", "--format", "bmp"}));
    EXPECT_TRUE(std::filesystem::exists(out + ".dzi"));
    std::size_t tiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out + "_files")) {
        tiles += entry.is_regular_file() ? 1u : 0u;
    }
    // With 4-pixel tiles, the levels up to 4 x 2 take one tile each. 7 x 4 takes 2 columns in 1
    // row, and 13 x 7 takes 4 columns in 2 rows.
    EXPECT_EQ(tiles, 1u + 1u + 1u + 2u + 4u * 2u);
    BitmapImage corner;
    // At level 4, tile 3_1 is the last column of the second row. Its 1-pixel overlap reaches back
    // one column and one row, giving 2 x 4.
    ASSERT_TRUE(corner.LoadFromFile((out + "_files/4/3_1.bmp").c_str(), Reading::kFull));
    EXPECT_EQ(corner.Width(), 2);   // columns 11 and 12
    EXPECT_EQ(corner.Height(), 4);  // rows 3 to 6
    // The number of levels comes from the picture's size, not the tile size, so tiles of 8 still
    // give 5 levels.
    const Outcome said = Run({"pyramid", source_, out, "-v", "--tile-size", "8"});
    EXPECT_EQ(said.status, 0);
    EXPECT_NE(said.out.find("in 5 levels"), std::string::npos) << said.out;
    // --overlap must be smaller than the tile size. An unknown format and a --quality of 0 are
    // usage errors too.
    ExpectFailure(Run({"pyramid", source_, out, "--tile-size", "4", "--overlap", "4"}), 2,
                  "--overlap one from 0 to less than the tile size");
    ExpectFailure(Run({"pyramid", source_, out, "--format", "gif"}), 2, "the tile formats are bmp");
    ExpectFailure(Run({"pyramid", source_, out, "--quality", "0"}), 2, "--quality must be");
    // Google's: z 0 is 4 x 2, the level that fits a tile of 4; z 2 the picture, padded.
    const std::string google = dir_.File("google");
    // In the Google layout, z 0 is the 4 x 2 level, z 1 is 7 x 4, and z 2 is the full 13 x 7
    // picture. Tiles past the picture are filled with the --background colour, given as R,G,B.
    ExpectSilentSuccess(Run({"pyramid", source_, google, "--layout", "google", "--tile-size", "4",
                             "--format", "bmp", "--background", "0,128,255"}));
    BitmapImage padded;
    ASSERT_TRUE(padded.LoadFromFile((google + "/2/1/3.bmp").c_str(), Reading::kFull));
    EXPECT_EQ(padded.Width(), 4);
    // (3, 3) of this tile lies past column 12 and row 6. The background R 0, G 128, B 255 is
    // stored blue first, as (255, 128, 0, 0).
    EXPECT_EQ(padded.PixelAt(3, 3), (Pixel{255, 128, 0, 0}));  // past column 12 and row 6
    // Google tiles cannot overlap, and a background with only two values is refused. Both are
    // usage errors with status 2.
    ExpectFailure(Run({"pyramid", source_, google, "--layout", "google", "--overlap", "1"}), 2,
                  "Google's tiles do not overlap");
    ExpectFailure(Run({"pyramid", source_, google, "--background", "1,2"}), 2,
                  "--background must be R,G,B");
    ExpectFailure(Run({"pyramid", dir_.File("missing.bmp"), out}), 1, "No such file");
}

// ZORO_VIEWER_DIR for the programs the test runs, as long as it lives; null unsets it.
class ViewerFolderNamed {
  public:
    // Sets ZORO_VIEWER_DIR in this process's environment, overwriting any value, so that programs
    // the test starts inherit it. A null folder removes the variable instead.
    explicit ViewerFolderNamed(const char* folder) {
        if (folder != nullptr) {
            setenv("ZORO_VIEWER_DIR", folder, 1);
        } else {
            unsetenv("ZORO_VIEWER_DIR");
        }
    }
    // The destructor removes the variable whatever its value was before the object existed.
    ~ViewerFolderNamed() { unsetenv("ZORO_VIEWER_DIR"); }
    // Copying is deleted, so each object removes the variable exactly once.
    ViewerFolderNamed(const ViewerFolderNamed&) = delete;
    ViewerFolderNamed& operator=(const ViewerFolderNamed&) = delete;
};

// pyramid --viewer writes the page and the viewer's files beside the description, from the
// folder ZORO_VIEWER_DIR names; it refuses before writing anything where it has no viewer,
// and a pyramid that fails has no page.
TEST_F(BmptoolTest, PyramidViewerWritesThePageBesideTheDescription) {
    // The output path holds a space, so names derived from it must work with spaces.
    WriteVariedSource(source_);  // 13 x 7
    const std::string viewer = dir_.File("viewer");
    MakeViewerFolder(viewer);
    const std::string out = dir_.File("deep zoom");
    {
        // The inner block limits this ZORO_VIEWER_DIR to the runs inside it. The destructor
        // removes it before the "lacking" folder is named.
        const ViewerFolderNamed named(viewer.c_str());
        const Outcome said = Run({"pyramid", source_, out, "--viewer", "-v", "--format", "bmp"});
        EXPECT_EQ(said.status, 0) << said.err;
        EXPECT_NE(said.out.find("the page " + Quoted(out + ".html")), std::string::npos)
            << said.out;
        const std::string page = TextOf(out + ".html");
        // The page must describe the .dzi written beside it. Its title gives the source name and
        // its size, with a multiplication sign between the numbers.
        ExpectPageDescribes(page, TextOf(out + ".dzi"));
        EXPECT_NE(page.find("<title>source.bmp (13 \u00d7 7)</title>"), std::string::npos);
        // The viewer's files are copied unchanged into out + "_viewer", including a file in a
        // subfolder.
        for (const char* name : {"openseadragon.min.js", "LICENSE.txt", "images/home_rest.png"}) {
            EXPECT_EQ(TextOf(out + "_viewer/" + name), TextOf(viewer + "/" + name)) << name;
        }
        // pyramid --help shows the viewer folder it would use.
        EXPECT_NE(Run({"pyramid", "--help"}).out.find(viewer), std::string::npos);
        ExpectFailure(
            Run({"pyramid", source_, dir_.File("google"), "--layout", "google", "--viewer"}), 2,
            "--viewer shows DeepZoom pyramids alone");
        // Folders that cannot be made: the pyramid fails, and no page follows.
        WriteBytes(dir_.File("file"), {1});
        ExpectFailure(Run({"pyramid", source_, dir_.File("file/p"), "--viewer"}), 1,
                      "cannot write");
        EXPECT_FALSE(std::filesystem::exists(dir_.File("file/p.html")));
    }
    const std::string lacking = dir_.File("lacking");
    // This variable stays set until the end of the test and names a folder that was never made.
    const ViewerFolderNamed named(lacking.c_str());
    const std::string refused = dir_.File("refused");
    // The refusal comes before anything is written: no description, page, tiles or viewer folder
    // may exist afterwards.
    ExpectFailure(Run({"pyramid", source_, refused, "--viewer"}), 1,
                  "ZORO_VIEWER_DIR names " + Quoted(lacking) + ", which lacks");
    for (const char* written : {".dzi", ".html", "_files", "_viewer"}) {
        EXPECT_FALSE(std::filesystem::exists(refused + written)) << written;
    }
}

// Without ZORO_VIEWER_DIR, bmptool finds the viewer where an install puts it beside itself.
TEST_F(BmptoolTest, PyramidViewerFindsTheInstalledViewerBesideItself) {
    // Copies the program into prefix/bin so it can find a viewer beside itself, as an install
    // would lay it out.
    std::vector<std::string> installed = {ZORO_BMPTOOL_COMMAND};
    const std::string bin = dir_.File("prefix/bin");
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(installed.back(), bin + "/bmptool");
    installed.back() = bin + "/bmptool";
    // Runs the copied program, not the build-tree one, so only the viewer beside it is in reach.
    const auto pyramid = [&](const std::string& out) {
        std::vector<std::string> command = installed;
        command.insert(command.end(), {"pyramid", source_, out, "--viewer", "--format", "bmp"});
        return RunProgram(command);
    };
    const std::string viewer = bin + "/" + ZORO_INSTALLED_VIEWER_FOLDER;
    MakeViewerFolder(viewer);
    WriteVariedSource(source_);
    // ZORO_VIEWER_DIR is removed for the whole test, so only the installed folder can serve.
    const ViewerFolderNamed unset(nullptr);
    // A pyramid with --viewer succeeds, and the page's viewer files come from the installed
    // folder.
    ExpectSilentSuccess(pyramid(dir_.File("p")));
    EXPECT_EQ(TextOf(dir_.File("p_viewer/LICENSE.txt")), TextOf(viewer + "/LICENSE.txt"));
    // Without it, --viewer says how to get one, and nothing is written.
    std::filesystem::remove_all(viewer);
    // With the installed folder gone, --viewer fails with status 1. Its message says how to get a
    // viewer, and no tiles are written.
    ExpectFailure(pyramid(dir_.File("q")), 1, "(Debian: nodejs)");
    EXPECT_FALSE(std::filesystem::exists(dir_.File("q_files")));
}

}  // namespace
}  // namespace zoro
