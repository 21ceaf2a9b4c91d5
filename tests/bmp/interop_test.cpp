// Our files read by other image programs, and theirs read by us. The peers run as separate
// processes and hand their decoding back as binary PPM files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "image/bitmap_image.h"
#include "support/bmp_bytes.h"
#include "support/peers.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

// Pixels as red, green, blue bytes, top row first.
struct Picture {
    // Filled from the PPM header; both stay 0 in the Picture returned when reading fails, so
    // callers' size assertions fail instead of indexing.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes rgb;

    // Rows are packed at width * 3 bytes with no padding, and x and y must lie inside the picture.
    // For example, (2, 1) in a picture 5 wide starts at byte 3 * (5 + 2) = 21.
    const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
        return &rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x))];
    }
};

// A binary PPM of maximum value 255.
Picture ReadPpm(const std::string& path) {
    // The header fields are parsed as text from at most the first 64 bytes, so all four must lie
    // within them. The min keeps a shorter file from being read past its end.
    const Bytes bytes = ReadBytes(path);
    Picture picture;
    std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min<std::size_t>(bytes.size(), 64)));
    std::istringstream header(text);
    std::string magic;
    int maximum = 0;
    // Extraction skips whitespace and reads the magic, width, height and maximum in that order.
    // Any failed field leaves the stream failed, which the check below catches.
    header >> magic >> picture.width >> picture.height >> maximum;
    if (magic != "P6" || maximum != 255 || !header) {
        ADD_FAILURE() << path << " is not an 8-bit binary PPM";
        // An empty Picture has width and height 0, so the caller's ASSERT_EQ on the size stops the
        // test before any pixel is read.
        return Picture{};
    }
    // tellg stands just after the maximum value, and the one whitespace byte that ends the header
    // is skipped. For "P6\n5 3\n255\n", tellg is 10 and the pixels start at byte 11.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    // Three bytes per pixel; a 5 x 3 picture needs 45 bytes after the header.
    const std::size_t size =
        3 * static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    // Bytes after the pixels are allowed; only a file too short for width * height pixels fails.
    if (bytes.size() < start + size) {
        ADD_FAILURE() << path << " is too short";
        return Picture{};
    }
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return picture;
}

enum class Peer { kImageMagick, kPillow };

// Used in failure messages and as the parameter's name in the test names.
const char* Name(Peer peer) {
    return peer == Peer::kImageMagick ? "ImageMagick" : "Pillow";
}

// Each TEST_P below runs once for each peer given to INSTANTIATE_TEST_SUITE_P, with its own dir_.
class Interop : public ::testing::TestWithParam<Peer> {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running when the peer's program is absent.
        if (GetParam() == Peer::kImageMagick && !HaveImageMagick()) {
            GTEST_SKIP() << "ImageMagick (" << kConvert
                         << ") is not installed; skipping the interoperability test";
        }
        if (GetParam() == Peer::kPillow && PillowPython().empty()) {
            GTEST_SKIP() << "Python with Pillow (python3-pil) is not installed; skipping the "
                            "interoperability test";
        }
    }

    // Has the peer decode each BMP file to a PPM file beside it.
    void Decode(const std::vector<std::string>& bmps) {
        std::string command;
        // ImageMagick gets one shell command with one conversion per file, joined by &&, so the
        // chain stops at the first conversion that fails and the whole command reports failure.
        if (GetParam() == Peer::kImageMagick) {
            for (const std::string& bmp : bmps) {
                // The "ppm:" prefix chooses the output format and -depth 8 keeps samples to one
                // byte, matching ReadPpm's demand for a maximum of 255. Each output is the BMP
                // path plus ".ppm".
                command += (command.empty() ? "" : " && ") + std::string(kConvert) + " " +
                           Quoted(bmp) + " -depth 8 " + Quoted("ppm:" + bmp + ".ppm");
            }
        } else {
            // One Python process decodes every file named after the script. convert("RGB") turns
            // palette, grey and alpha images into three channels, so Pillow always writes a P6
            // file.
            command = PillowPython() +
                      " -c 'import sys; from PIL import Image\n"
                      "for name in sys.argv[1:]: Image.open(name).convert(\"RGB\").save(name + "
                      "\".ppm\", \"PPM\")'";
            for (const std::string& bmp : bmps) {
                command += " " + Quoted(bmp);
            }
        }
        // An ASSERT inside a helper returns only from Decode. The message carries the whole
        // command so it can be rerun by hand.
        ASSERT_TRUE(RunQuietly(command)) << Name(GetParam()) << " could not decode: " << command;
    }

    // Temporary directory for the test; File gives a path inside it.
    TempDir dir_;
};

// The 5- or 6-bit value behind a channel that a peer scaled up to 0..255.
int Unscaled(std::uint8_t level, int bits) {
    // Undoes a peer's scaling of an n-bit value to 0..255 by rounding level * (2^n - 1) / 255 to
    // the nearest integer. With 5 bits, 16 may come back as 131 or 132, and both map back to 16,
    // since (131 * 31 + 127) / 255 = 16.
    const int top = (1 << bits) - 1;
    return (level * top + 127) / 255;
}

TEST_P(Interop, ThePeerReadsEveryDepthAndPaddingWeWrite) {
    std::vector<std::string> files;
    std::vector<std::pair<std::int32_t, std::int32_t>> shapes;  // depth, width
    // Six depths times five widths make 30 files. At 24 bits, widths 1 to 5 give rows of 3 to 15
    // bytes, padded by 1, 2, 3, 0 and 1 bytes.
    for (std::int32_t depth : {1, 4, 8, 16, 24, 32}) {
        for (std::int32_t width = 1; width <= 5; ++width) {
            BitmapImage image;
            // The expected image is painted again in the checking loop from the same arguments,
            // rather than the 30 images being kept.
            Paint(image, depth, width, 3);
            files.push_back(
                dir_.File("ours-" + std::to_string(depth) + "-" + std::to_string(width) + ".bmp"));
            // shapes is kept in step with files so that index i names the depth and width of
            // files[i].
            ASSERT_TRUE(image.SaveToFile(files.back().c_str()));
            shapes.emplace_back(depth, width);
        }
    }
    // All files go to the peer in one Decode, so the peer is started once rather than 30 times.
    Decode(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto [depth, width] = shapes[i];
        SCOPED_TRACE(testing::Message() << depth << " bits, width " << width);
        BitmapImage image;
        Paint(image, depth, width, 3);
        const Picture decoded = ReadPpm(files[i] + ".ppm");
        ASSERT_EQ(decoded.width, width);
        ASSERT_EQ(decoded.height, 3);
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* got = decoded.At(x, y);
                Pixel meant = image.PixelValue(x, y);
                // An indexed file can only store palette colours, so at 8 bits or fewer the
                // expected colour is the palette entry nearest the painted one.
                if (depth <= 8) {
                    meant = image.PaletteEntry(image.NearestPaletteIndex(meant));
                }
                // At 16 bits only the top 5, 6 and 5 bits of red, green and blue survive. The
                // peer's 0..255 value is unscaled and compared with those bits; for example, red
                // 200 leaves 200 >> 3 = 25.
                if (depth == 16) {
                    EXPECT_EQ(Unscaled(got[0], 5), meant.red >> 3) << x << "," << y;
                    EXPECT_EQ(Unscaled(got[1], 6), meant.green >> 2) << x << "," << y;
                    EXPECT_EQ(Unscaled(got[2], 5), meant.blue >> 3) << x << "," << y;
                } else {
                    // All other depths must match byte for byte. Wrapping both sides in Bytes
                    // makes a failure print all three channels.
                    EXPECT_EQ((Bytes{got[0], got[1], got[2]}),
                              (Bytes{meant.red, meant.green, meant.blue}))
                        << x << "," << y;
                }
            }
        }
    }
}

// A file a peer writes, and what its header must say so that the case covers what it
// names.
struct PeerFile {
    const char* name;
    Peer peer;
    // For ImageMagick, the last space-separated word is the output format prefix and the rest are
    // options. For Pillow, this is the mode given to convert.
    std::string options;  // ImageMagick: options and the output format; Pillow: the mode
    // bitCount, infoSize and compression are checked against the peer's file header, so a peer
    // that writes another form fails rather than testing the wrong case.
    std::uint16_t bitCount;
    std::uint32_t infoSize;
    std::uint32_t compression;
    // Whether our default loader must load the file. When false, it must refuse it and leave the
    // state checked in the test.
    bool accepted;
    // Bits of green in a 16-bit file: 6 for 5-6-5 and 5 otherwise. Used to reduce the peer's green
    // to the 5 bits our loader is expected to keep.
    int greenBits = 5;  // at 16 bits
};

const std::vector<PeerFile>& PeerFiles() {
    // Compression 0, 1 and 3 are the BMP codes for uncompressed, 8-bit run-length and bit-field
    // pixels. 40, 108 and 124 are the sizes of the info, V4 and V5 headers. Only the 32-bit
    // bit-field and run-length cases must be refused.
    static const std::vector<PeerFile> files = {
        {"24 bits, 40-byte header", Peer::kImageMagick, "BMP3:", 24, 40, 0, true},
        {"24 bits, 108-byte header", Peer::kImageMagick, "-intent undefined BMP:", 24, 108, 0,
         true},
        {"24 bits, 124-byte header", Peer::kImageMagick, "BMP:", 24, 124, 0, true},
        {"8 bits, 40-byte header", Peer::kImageMagick, "-type palette -compress none BMP3:", 8, 40,
         0, true},
        {"8 bits, 108-byte header", Peer::kImageMagick,
         "-type palette -compress none -intent undefined BMP:", 8, 108, 0, true},
        {"8 bits, 124-byte header", Peer::kImageMagick, "-type palette -compress none BMP:", 8, 124,
         0, true},
        {"4 bits, 40-byte header", Peer::kImageMagick, "-colors 16 -type palette BMP3:", 4, 40, 0,
         true},
        {"4 bits, 124-byte header", Peer::kImageMagick, "-colors 16 -type palette BMP:", 4, 124, 0,
         true},
        {"1 bit, 40-byte header", Peer::kImageMagick, "-type bilevel BMP3:", 1, 40, 0, true},
        {"1 bit, 108-byte header", Peer::kImageMagick, "-type bilevel BMP:", 1, 108, 0, true},
        {"16 bits 5-6-5, 108-byte header", Peer::kImageMagick,
         "-define bmp:subtype=RGB565 -intent undefined BMP:", 16, 108, 3, true, 6},
        {"16 bits 5-6-5, 124-byte header", Peer::kImageMagick,
         "-define bmp:subtype=RGB565 BMP:", 16, 124, 3, true, 6},
        {"16 bits 5-5-5, 124-byte header", Peer::kImageMagick,
         "-define bmp:subtype=RGB555 BMP:", 16, 124, 3, true},
        {"32 bits with bit fields", Peer::kImageMagick, "-alpha set BMP:", 32, 124, 3, false},
        {"run-length 8 bits", Peer::kImageMagick, "-type palette -compress RLE BMP3:", 8, 40, 1,
         false},
        {"1 bit", Peer::kPillow, "1", 1, 40, 0, true},
        {"8 bits grey", Peer::kPillow, "L", 8, 40, 0, true},
        {"8 bits palette", Peer::kPillow, "P", 8, 40, 0, true},
        {"24 bits", Peer::kPillow, "RGB", 24, 40, 0, true},
        {"32 bits", Peer::kPillow, "RGBA", 32, 40, 0, true},
    };
    // The static vector is built once and never changed, so the test can keep pointers into it.
    return files;
}

TEST_P(Interop, FilesThePeerWritesLoadWithThePeersColoursOrAreTurnedAway) {
    // 7 x 5 distinct colours: odd rows need padding at every depth.
    BitmapImage source;
    Paint(source, 24, 7, 5);
    const std::string sourcePath = dir_.File("source.ppm");
    // The peers read this PPM as the one source for all their files.
    WritePpm(sourcePath, source);

    std::vector<const PeerFile*> cases;
    std::vector<std::string> files;
    std::string pillow;  // one Python run writes every Pillow file
    for (const PeerFile& file : PeerFiles()) {
        // Only the current peer's cases are run. File names use the count so far, so files[i]
        // matches cases[i].
        if (file.peer != GetParam()) {
            continue;
        }
        cases.push_back(&file);
        files.push_back(dir_.File("peer-" + std::to_string(files.size()) + ".bmp"));
        if (file.peer == Peer::kImageMagick) {
            // The format is the text after the last space and the options are everything before
            // it, trailing space included. "-type bilevel BMP3:" gives "BMP3:" and "-type bilevel
            // "; "BMP:" has no space, so rfind gives npos, npos + 1 wraps to 0, and the options
            // are empty.
            const std::string format = file.options.substr(file.options.rfind(' ') + 1);
            const std::string options = file.options.substr(0, file.options.size() - format.size());
            ASSERT_TRUE(RunQuietly(std::string(kConvert) + " " + Quoted(sourcePath) + " " +
                                   options + Quoted(format + files.back())))
                << file.name;
        } else {
            // Modes and names are collected as pairs for the one Python run below.
            pillow += " " + Quoted(file.options) + " " + Quoted(files.back());
        }
    }
    if (!pillow.empty()) {
        // argv[1] is the source, and zip pairs each mode in argv[2::2] with the name after it in
        // argv[3::2].
        ASSERT_TRUE(RunQuietly(PillowPython() +
                               " -c 'import sys; from PIL import Image\n"
                               "source = Image.open(sys.argv[1])\n"
                               "for mode, name in zip(sys.argv[2::2], sys.argv[3::2]): "
                               "source.convert(mode).save(name, \"BMP\")' " +
                               Quoted(sourcePath) + pillow));
    }
    // The peer also decodes its own files, and that decoding is the reference for our colours.
    Decode(files);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PeerFile& file = *cases[i];
        SCOPED_TRACE(file.name);
        const Bytes bytes = ReadBytes(files[i]);
        // 54 bytes are the 14-byte file header plus the 40-byte info header, the least that holds
        // the fields read here. Offsets 14, 28, 30 and 38 are the info size, bit count,
        // compression and horizontal resolution.
        ASSERT_GE(bytes.size(), 54u);
        ASSERT_EQ(Get16(bytes, 28), file.bitCount);
        ASSERT_EQ(Get32(bytes, 14), file.infoSize);
        ASSERT_EQ(Get32(bytes, 30), file.compression);

        BitmapImage image;
        const Picture decoded = ReadPpm(files[i] + ".ppm");
        if (!file.accepted) {
            // A refused file must leave a one-pixel, 1-bit white image, while the horizontal
            // resolution from the file's header is still kept.
            EXPECT_FALSE(image.LoadFromFile(files[i].c_str()));
            EXPECT_EQ(image.Depth(), 1);
            EXPECT_EQ(image.Width(), 1);
            EXPECT_EQ(image.PixelValue(0, 0), kWhite);
            EXPECT_EQ(static_cast<std::uint32_t>(image.XPelsPerMeter()), Get32(bytes, 38));
            continue;
        }
        ASSERT_TRUE(image.LoadFromFile(files[i].c_str()));
        // The loaded depth must equal the file's bit count, with no conversion on loading.
        EXPECT_EQ(image.Depth(), file.bitCount);
        ASSERT_EQ(image.Width(), decoded.width);
        ASSERT_EQ(image.Height(), decoded.height);
        for (std::int32_t y = 0; y < image.Height(); ++y) {
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                const std::uint8_t* want = decoded.At(x, y);
                const Pixel got = image.PixelValue(x, y);
                // Our 16-bit channels are expected as 5-bit values times 8. With 6 green bits, the
                // low bit is dropped first: a 6-bit green of 45 becomes 22, then 176.
                if (file.bitCount == 16) {
                    EXPECT_EQ(got.red, Unscaled(want[0], 5) * 8) << x << "," << y;
                    EXPECT_EQ(got.green,
                              (Unscaled(want[1], file.greenBits) >> (file.greenBits - 5)) * 8)
                        << x << "," << y;
                    EXPECT_EQ(got.blue, Unscaled(want[2], 5) * 8) << x << "," << y;
                } else {
                    EXPECT_EQ((Bytes{got.red, got.green, got.blue}),
                              (Bytes{want[0], want[1], want[2]}))
                        << x << "," << y;
                }
            }
        }
    }
}

TEST_P(Interop, AFileStoredTopRowFirstIsReadByThePeerAndTurnedAwayByUs) {
    BitmapImage image;
    Paint(image, 24, 5, 3);
    // Distinct resolutions let the test see that they survive a refused load.
    image.SetPelsPerMeter(1111, 2222);
    const std::string bottomUp = dir_.File("bottom-up.bmp");
    ASSERT_TRUE(image.SaveToFile(bottomUp.c_str()));
    const std::string topDown = dir_.File("top-down.bmp");
    // The top-down copy is made from the bytes of our bottom-up file, so the two differ only in
    // row order and the header's sign of height.
    WriteBytes(topDown, TopDown(ReadBytes(bottomUp)));
    Decode({bottomUp, topDown});
    // Only pixel bytes are compared: the peer must read both files to the same picture.
    EXPECT_EQ(ReadPpm(topDown + ".ppm").rgb, ReadPpm(bottomUp + ".ppm").rgb);

    BitmapImage loaded;
    // Our default loader refuses the top-down file, keeps a one-pixel, 1-bit image, and still
    // takes both resolutions from the header.
    EXPECT_FALSE(loaded.LoadFromFile(topDown.c_str()));
    EXPECT_EQ(loaded.Depth(), 1);
    EXPECT_EQ(loaded.Width(), 1);
    EXPECT_EQ(loaded.Height(), 1);
    EXPECT_EQ(loaded.XPelsPerMeter(), 1111);
    EXPECT_EQ(loaded.YPelsPerMeter(), 2222);
}

// The full reading against Pillow's decoding of the files ImageMagick writes by default,
// each also stored top row first: the same colours, and the alpha of the 32-bit file.
TEST(FullReadingInterop, FilesImageMagickWritesLoadWithPillowsColours) {
    // This test is not parameterised: ImageMagick writes the files and Pillow decodes them, so
    // both are needed.
    if (!HaveImageMagick() || PillowPython().empty()) {
        GTEST_SKIP() << "needs ImageMagick (" << kConvert << ") and Python with Pillow";
    }
    TempDir dir;
    BitmapImage source;
    Paint(source, 24, 7, 5);
    const std::string sourcePath = dir.File("source.ppm");
    WritePpm(sourcePath, source);
    struct Made {
        const char* what;
        std::string options;  // before the output, whose format ends them
        // Alpha is compared only for the case whose file carries it.
        bool alpha;
    } made[] = {
        {"32 bits with alpha", "-alpha set -channel A -fx i/w +channel BMP:", true},
        {"16 bits 5-6-5", "-define bmp:subtype=RGB565 BMP:", false},
        {"16 bits 5-5-5", "-define bmp:subtype=RGB555 BMP:", false},
        {"24 bits", "BMP3:", false},
        {"8 bits", "-type palette -compress none BMP3:", false},
        {"1 bit", "-type bilevel BMP3:", false},
    };
    std::vector<std::string> files;
    std::string names;
    // Each case adds its bottom-up file and then its top-down copy, so files alternate, and made[i
    // / 2] with i % 2 recovers the case below.
    for (const Made& m : made) {
        const std::string format = m.options.substr(m.options.rfind(' ') + 1);
        const std::string options = m.options.substr(0, m.options.size() - format.size());
        const std::string bottomUp = dir.File("made-" + std::to_string(files.size()) + ".bmp");
        ASSERT_TRUE(RunQuietly(std::string(kConvert) + " " + Quoted(sourcePath) + " " + options +
                               Quoted(format + bottomUp)))
            << m.what;
        const std::string topDown = bottomUp + ".top-down.bmp";
        WriteBytes(topDown, TopDown(ReadBytes(bottomUp)));
        for (const std::string& file : {bottomUp, topDown}) {
            files.push_back(file);
            names += " " + Quoted(file);
        }
    }
    // Pillow's pixels as red, green, blue and alpha bytes, top row first.
    ASSERT_TRUE(RunQuietly(PillowPython() +
                           " -c 'import sys; from PIL import Image\n"
                           "for name in sys.argv[1:]: open(name + \".rgba\", \"wb\").write("
                           "Image.open(name).convert(\"RGBA\").tobytes())'" +
                           names));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Made& m = made[i / 2];
        SCOPED_TRACE(std::string(m.what) + (i % 2 == 1 ? ", top-down" : ""));
        BitmapImage image;
        // Unlike the default loading in the test above, which refuses top-down files, the full
        // reading must load both copies with Pillow's colours.
        ASSERT_TRUE(image.LoadFromFile(files[i].c_str(), Reading::kFull));
        ASSERT_EQ(image.Width(), 7);
        ASSERT_EQ(image.Height(), 5);
        const Bytes pillow = ReadBytes(files[i] + ".rgba");
        // 7 x 5 pixels of four bytes give 140 bytes.
        ASSERT_EQ(pillow.size(), 7u * 5u * 4u);
        for (std::int32_t y = 0; y < 5; ++y) {
            for (std::int32_t x = 0; x < 7; ++x) {
                // Pixel (2, 1) starts at byte 4 * (7 + 2) = 36.
                const std::uint8_t* want = &pillow[4 * static_cast<std::size_t>(7 * y + x)];
                const Pixel got = image.PixelValue(x, y);
                EXPECT_EQ((Bytes{got.red, got.green, got.blue}), (Bytes{want[0], want[1], want[2]}))
                    << x << "," << y;
                if (m.alpha) {
                    EXPECT_EQ(got.alpha, want[3]) << x << "," << y;
                }
            }
        }
    }
}

// The lambda names each instance after its peer, so the test names end in ImageMagick or Pillow.
INSTANTIATE_TEST_SUITE_P(Peers, Interop, ::testing::Values(Peer::kImageMagick, Peer::kPillow),
                         [](const ::testing::TestParamInfo<Peer>& param) {
                             return std::string(Name(param.param));
                         });

}  // namespace
}  // namespace zoro
