// The pyramid's page: names escaped where they are embedded, the description OUT.dzi's, the
// viewer's files copied beside it, and no page for a pyramid that is refused, cancelled or
// fails, nor one that could not be written whole.
#include "pyramids/pyramid_viewer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image/bitmap_image.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "support/viewer_files.h"

namespace zoro {
namespace {

namespace fs = std::filesystem;

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ViewerPage, NamesAreEscapedWhereTheyAreEmbedded) {
    const struct {
        const char* out;
        const char* name;
        const char* address;  // of the tiles and the viewer, relative to the page
        const char* title;
    } cases[] = {
        {"dir/scan", "scan.bmp", "scan", "scan.bmp (640 \u00d7 480)"},
        // '#', '&', '?' and spaces would end or split an address; '<' would open a tag.
        {"dir/a #1&b?<", "x<y>&'\"z.bmp", "a%20%231%26b%3F%3C",
         "x&lt;y&gt;&amp;&#39;&quot;z.bmp (640 \u00d7 480)"},
        {"dir/\u00e9t\u00e9", "\u00e9t\u00e9.bmp", "%C3%A9t%C3%A9",
         "\u00e9t\u00e9.bmp (640 \u00d7 480)"},
        // A comment's start, which would change how the script holding it is read.
        {"dir/<!--", "<!--.bmp", "%3C%21--", "&lt;!--.bmp (640 \u00d7 480)"},
    };
    const PyramidShape shape{640, 480, 254, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string page = ViewerPage(c.out, shape, "png", c.name);
        EXPECT_TRUE(Holds(page, "<title>" + std::string(c.title) + "</title>")) << page;
        EXPECT_TRUE(Holds(page, "Url: \"" + std::string(c.address) + "_files/\"")) << page;
        EXPECT_TRUE(
            Holds(page, "src=\"" + std::string(c.address) + "_viewer/openseadragon.min.js\""));
        EXPECT_TRUE(Holds(page, "prefixUrl: \"" + std::string(c.address) + "_viewer/images/\""));
        std::size_t closed = 0;  // the viewer's script and the page's own
        for (std::size_t at = page.find("</script>"); at != std::string::npos;
             at = page.find("</script>", at + 1)) {
            ++closed;
        }
        EXPECT_EQ(closed, 2u);
    }
}

class PyramidViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BitmapImage image;
        PaintNoisy(image, 24, 37, 23);
        ASSERT_TRUE(image.SaveToFile(source_.c_str()));
        MakeViewerFolder(viewer_);
    }

    PyramidOutcome Make(const PyramidOptions& options, const std::string& viewer) {
        JudgedSource judged(source_.c_str(), Reading::kFull);
        return MakePyramidWithPage(judged, out_, options, BmpTileEncoder(), viewer, "noisy.bmp");
    }

    // Nothing of the page: neither OUT.html nor the viewer's copy.
    void ExpectNoPage() {
        EXPECT_FALSE(fs::exists(out_ + ".html"));
        EXPECT_FALSE(fs::exists(out_ + "_viewer/openseadragon.min.js"));
    }

    TempDir dir_;
    const std::string source_ = dir_.File("noisy.bmp");
    const std::string viewer_ = dir_.File("viewer");
    const std::string out_ = dir_.File("pyramid");
};

TEST_F(PyramidViewerTest, ThePageDescribesThePyramidBesideACopyOfTheViewer) {
    for (const auto& [tileSize, overlap] : {std::pair{8, 1}, {254, 0}, {5, 2}}) {
        SCOPED_TRACE(tileSize);
        PyramidOptions options;
        options.tileSize = tileSize;
        options.overlap = overlap;
        const PyramidOutcome made = Make(options, viewer_);
        ASSERT_EQ(made.status, PyramidStatus::kDone);
        EXPECT_EQ(made.path, out_ + ".dzi");
        const std::string page = TextOf(out_ + ".html");
        ExpectPageDescribes(page, TextOf(out_ + ".dzi"));
        EXPECT_TRUE(Holds(page, "<title>noisy.bmp (37 \u00d7 23)</title>"));
    }
    for (const char* name : {"openseadragon.min.js", "LICENSE.txt", "images/home_rest.png",
                             "images/zoomin_rest.png"}) {
        EXPECT_EQ(TextOf(out_ + "_viewer/" + name), TextOf(viewer_ + "/" + name)) << name;
    }
}

TEST_F(PyramidViewerTest, AViewerFolderThatLacksAPartOrGooglesLayoutWritesNothing) {
    const std::string lacking = dir_.File("lacking");
    for (const char* part : {"openseadragon.min.js", "LICENSE.txt", "images"}) {
        SCOPED_TRACE(part);
        fs::remove_all(lacking);
        MakeViewerFolder(lacking);
        fs::remove_all(lacking + "/" + part);
        EXPECT_EQ(MissingViewerFile(lacking), lacking + "/" + part);
        EXPECT_EQ(Make(PyramidOptions{}, lacking).status, PyramidStatus::kInvalid);
        EXPECT_FALSE(fs::exists(out_ + "_files"));
    }
    EXPECT_EQ(MissingViewerFile(viewer_), "");
    EXPECT_EQ(MissingViewerFile(dir_.File("none")), dir_.File("none/openseadragon.min.js"));
    PyramidOptions google;
    google.layout = PyramidLayout::kGoogle;
    google.overlap = 0;
    EXPECT_EQ(Make(google, viewer_).status, PyramidStatus::kInvalid);
    EXPECT_FALSE(fs::exists(out_));
}

bool CancelAtOnce(void*, std::int64_t, std::int64_t) {
    return false;
}

TEST_F(PyramidViewerTest, APyramidCancelledOrAPageNotWrittenWholeLeavesNoPage) {
    PyramidOptions cancelled;
    cancelled.progress = {CancelAtOnce, nullptr};
    EXPECT_EQ(Make(cancelled, viewer_).status, PyramidStatus::kCancelled);
    ExpectNoPage();
    // The viewer's copy cannot be made: the pyramid stands, its page does not.
    fs::remove_all(out_ + "_files");
    WriteBytes(out_ + "_viewer", {1});
    PyramidOutcome made = Make(PyramidOptions{}, viewer_);
    EXPECT_EQ(made.status, PyramidStatus::kFailed);
    EXPECT_EQ(made.path, out_ + "_viewer/images");
    EXPECT_TRUE(fs::exists(out_ + ".dzi"));
    ExpectNoPage();
    // Nor the page itself, which comes last.
    fs::remove(out_ + "_viewer");
    fs::create_directory(out_ + ".html");
    made = Make(PyramidOptions{}, viewer_);
    EXPECT_EQ(made.status, PyramidStatus::kFailed);
    EXPECT_EQ(made.path, out_ + ".html");
    EXPECT_TRUE(fs::is_directory(out_ + ".html"));
}

}  // namespace
}  // namespace zoro
