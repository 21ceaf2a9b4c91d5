// The full reading against independent decoders: files that ImageMagick, GraphicsMagick,
// Pillow and netpbm write at every variant it takes, and hand-made ones, each loaded and
// cropped by the full reading and compared pixel for pixel with Pillow's decoding, or
// ImageMagick's where Pillow does not read the file or misreads its deltas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "support/bmp_bytes.h"
#include "support/full_reading_files.h"
#include "support/peers.h"
#include "support/reference_crop.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

enum class Decoder { kPillow, kImageMagick, kTwin };

struct Variant {
    std::string what;
    std::string path;
    Decoder decoder;
    bool alpha = false;      // compare the alpha too
    std::uint32_t infoSize;  // what the file must be, to be sure the peer made the variant
    std::uint32_t compression;
    std::string twin;  // Decoder::kTwin: read by the contract alike
};

bool Have(const char* program) {
    return RunQuietly(std::string("command -v ") + program);
}

// A picture with flat stretches and busy ones, so that run-length coders use both runs
// and stored indices.
void PaintSource(BitmapImage& image) {
    Paint(image, 29, 13, [](int x, int y) {
        const bool flat = (y / 4) % 2 == 0 && x > 5;
        return flat ? Pixel{40, static_cast<std::uint8_t>(90 + y * 8), 200, 255}
                    : Pixel{static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 19),
                            static_cast<std::uint8_t>((x * y) % 256), 255};
    });
}

class FullReadingPeers : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveImageMagick() || PillowPython().empty() || !Have("gm") || !Have("ppmtobmp")) {
            GTEST_SKIP() << "needs ImageMagick, GraphicsMagick, netpbm and Python with Pillow";
        }
        BitmapImage source;
        PaintSource(source);
        ppm_ = dir_.File("source.ppm");
        WritePpm(ppm_, source);
        png_ = dir_.File("source.png");
        ASSERT_TRUE(RunQuietly(std::string(kConvert) + " " + Quoted(ppm_) +
                               " -alpha set -channel A -fx i/w +channel " + Quoted(png_)));
        MakeVariants();
        Decode();
    }

    // Runs `command`, in which {in}, {png} and {out} stand for the sources and the file
    // made, and adds that file.
    void Made(const std::string& what, std::string command, Decoder decoder, bool alpha,
              std::uint32_t infoSize, std::uint32_t compression) {
        const std::string out = dir_.File("made-" + std::to_string(variants_.size()) + ".bmp");
        for (const auto& [key, value] :
             {std::pair{"{in}", ppm_}, std::pair{"{png}", png_}, std::pair{"{out}", out}}) {
            for (std::size_t at; (at = command.find(key)) != std::string::npos;) {
                command.replace(at, std::string(key).size(), Quoted(value));
            }
        }
        ASSERT_TRUE(RunQuietly("(set -e; " + command + ")")) << what << ": " << command;
        variants_.push_back({what, out, decoder, alpha, infoSize, compression, ""});
    }

    void MakeVariants() {
        const std::string im = kConvert;
        const std::string pil = PillowPython() + " -c 'import sys; from PIL import Image; ";
        Made("ImageMagick, 32 bits with alpha", im + " {png} BMP:{out}", Decoder::kPillow, true,
             124, 3);
        Made("ImageMagick, a palette: RLE8", im + " {in} -type palette BMP:{out}", Decoder::kPillow,
             false, 124, 1);
        Made("ImageMagick, BMP2: OS/2 1.x at 24 bits", im + " {in} BMP2:{out}", Decoder::kPillow,
             false, 12, 0);
        Made("ImageMagick, BMP2: OS/2 1.x with a palette", im + " {in} -type palette BMP2:{out}",
             Decoder::kPillow, false, 12, 0);
        Made("ImageMagick, 24 bits", im + " {in} BMP:{out}", Decoder::kPillow, false, 124, 0);
        Made("GraphicsMagick, 32 bits with alpha", "gm convert {png} BMP:{out}", Decoder::kPillow,
             true, 108, 3);
        Made("GraphicsMagick, a palette", "gm convert {in} -colors 60 BMP:{out}", Decoder::kPillow,
             false, 40, 1);
        Made("Pillow, RGBA", pil + "Image.open(sys.argv[1]).save(sys.argv[2])' {png} {out}",
             Decoder::kPillow, false, 40, 0);
        Made("Pillow, a palette",
             pil + "Image.open(sys.argv[1]).convert(\"P\").save(sys.argv[2])' {in} {out}",
             Decoder::kPillow, false, 40, 0);
        Made("netpbm, OS/2 1.x", "ppmtobmp -os2 {in} > {out}", Decoder::kPillow, false, 12, 0);
        Made("netpbm, OS/2 1.x at 4 bits", "pnmquant 16 {in} | ppmtobmp -os2 -bpp 4 > {out}",
             Decoder::kPillow, false, 12, 0);
        Made("netpbm, 1 bit", "ppmtopgm {in} | pgmtopbm | ppmtobmp -bpp 1 > {out}",
             Decoder::kPillow, false, 40, 0);
        // Each uncompressed file of a 40-byte or longer header, also stored top row first.
        const std::size_t made = variants_.size();
        for (std::size_t i = 0; i < made; ++i) {
            const Variant v = variants_[i];
            if (v.infoSize >= 40 && v.compression != 1) {
                const std::string topDown = v.path + ".top-down.bmp";
                WriteBytes(topDown, TopDown(ReadBytes(v.path)));
                variants_.push_back({v.what + ", top-down", topDown, v.decoder, v.alpha, v.infoSize,
                                     v.compression, ""});
            }
        }
        for (const HandMadeFile& file : HandMadeFullReadingFiles()) {
            const std::string path = dir_.File("hand-" + std::to_string(variants_.size()) + ".bmp");
            WriteBytes(path, file.bytes);
            Variant v{file.name,
                      path,
                      file.deltas ? Decoder::kImageMagick : Decoder::kPillow,
                      false,
                      Get32(file.bytes, 14),
                      0,
                      ""};
            if (!file.twin.empty()) {
                v.decoder = Decoder::kTwin;
                v.twin = path + ".twin.bmp";
                WriteBytes(v.twin, file.twin);
            }
            // The cut streams are judged by ImageMagick, which reads them to their end.
            if (file.name.find("cut") != std::string::npos ||
                file.name.find("without") != std::string::npos) {
                v.decoder = Decoder::kImageMagick;
            }
            v.compression = Get32(file.bytes, 14) >= 40 ? Get32(file.bytes, 30) : 0;
            variants_.push_back(v);
        }
    }

    // Each file's pixels as red, green, blue and alpha bytes, top row first, in PATH.rgba.
    void Decode() {
        std::string pillow;
        for (const Variant& v : variants_) {
            if (v.decoder == Decoder::kPillow) {
                pillow += " " + Quoted(v.path);
            } else if (v.decoder == Decoder::kImageMagick) {
                // It warns of an unexpected end on a run-length stream whose end it does
                // not read, and fails; the pixels it gives are whole all the same.
                RunQuietly(std::string(kConvert) + " " + Quoted(v.path) + " -depth 8 " +
                           Quoted("RGBA:" + v.path + ".rgba"));
            }
        }
        ASSERT_TRUE(RunQuietly(PillowPython() +
                               " -c 'import sys; from PIL import Image\n"
                               "for name in sys.argv[1:]: open(name + \".rgba\", \"wb\").write("
                               "Image.open(name).convert(\"RGBA\").tobytes())'" +
                               pillow));
    }

    TempDir dir_;
    std::string ppm_;
    std::string png_;
    std::vector<Variant> variants_;
};

TEST_F(FullReadingPeers, EachFileIsTheVariantItStandsFor) {
    for (const Variant& v : variants_) {
        SCOPED_TRACE(v.what);
        const Bytes bytes = ReadBytes(v.path);
        EXPECT_EQ(Get32(bytes, 14), v.infoSize);
        if (v.infoSize >= 40) {
            EXPECT_EQ(Get32(bytes, 30), v.compression);
        }
    }
}

TEST_F(FullReadingPeers, EveryFileLoadsWithTheDecodersPixels) {
    for (const Variant& v : variants_) {
        SCOPED_TRACE(v.what);
        BitmapImage image;
        ASSERT_TRUE(image.LoadFromFile(v.path.c_str(), Reading::kFull));
        if (v.decoder == Decoder::kTwin) {
            BitmapImage twin;
            ASSERT_TRUE(twin.LoadFromFile(v.twin.c_str()));
            EXPECT_EQ(Pixels(image), Pixels(twin));
            continue;
        }
        const Bytes rgba = ReadBytes(v.path + ".rgba");
        ASSERT_EQ(rgba.size(), 4 * static_cast<std::size_t>(image.Width()) *
                                   static_cast<std::size_t>(image.Height()));
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < image.Height(); ++y) {
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                const std::uint8_t* want = &rgba[4 * (static_cast<std::size_t>(y) *
                                                          static_cast<std::size_t>(image.Width()) +
                                                      static_cast<std::size_t>(x))];
                const Pixel got = image.PixelValue(x, y);
                const bool same = got.red == want[0] && got.green == want[1] &&
                                  got.blue == want[2] && (!v.alpha || got.alpha == want[3]);
                if (!same && wrong++ < 3) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << int{got.red} << " "
                                  << int{got.green} << " " << int{got.blue} << " " << int{got.alpha}
                                  << ", the decoder " << int{want[0]} << " " << int{want[1]} << " "
                                  << int{want[2]} << " " << int{want[3]};
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// The streaming crop of each file against the whole-image one, for rectangles inside,
// across every edge and past them.
TEST_F(FullReadingPeers, EveryFileCropsAsTheWholePictureDoes) {
    struct Rectangle {
        std::int32_t width, height, left, top;
    };
    const Rectangle rectangles[] = {
        {3, 2, 1, 1}, {11, 7, -3, -2}, {40, 20, -4, -3}, {2, 3, 27, 11}};
    const std::string expected = dir_.File("expected.bmp");
    const std::string actual = dir_.File("actual.bmp");
    for (const Variant& v : variants_) {
        for (const Rectangle& r : rectangles) {
            SCOPED_TRACE(v.what + ", " + std::to_string(r.width) + " x " +
                         std::to_string(r.height) + " at " + std::to_string(r.left) + ", " +
                         std::to_string(r.top));
            ReferenceCrop(v.path.c_str(), expected.c_str(), r.width, r.height, r.left, r.top,
                          Reading::kFull);
            CropBitmapFile(Wide(v.path).c_str(), Wide(actual).c_str(), r.width, r.height, r.left,
                           r.top, Reading::kFull);
            EXPECT_EQ(ReadBytes(actual), ReadBytes(expected));
        }
    }
}

}  // namespace
}  // namespace zoro
