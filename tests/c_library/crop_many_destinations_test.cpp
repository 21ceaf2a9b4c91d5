// zoro_crop_many with two requests to one file: refused before anything is written, the
// reason naming both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "c_library/zoro.h"
#include "image/bitmap_image.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

TEST(CropManyDestinations, TwoRequestsToOneFileAreRefused) {
    TempDir dir;
    BitmapImage image;
    Paint(image, 24, 13, 5);
    const std::string source = dir.File("source.bmp");
    ASSERT_TRUE(image.SaveToFile(source.c_str()));
    const std::string a = dir.File("a.bmp");
    const std::string b = dir.File("b.bmp");
    std::uint8_t memory[4 * 4] = {};
    zoro_request requests[4] = {ZORO_REQUEST_INIT, ZORO_REQUEST_INIT, ZORO_REQUEST_INIT,
                                ZORO_REQUEST_INIT};
    // Request numbers in the reason count from 1, so indices 0 and 3 both naming a become requests
    // 1 and 4; index 1 writes only to memory through its null path.
    const char* paths[4] = {a.c_str(), nullptr, b.c_str(), a.c_str()};
    for (int i = 0; i < 4; ++i) {
        requests[i].width = requests[i].height = 2;
        requests[i].path = paths[i];
    }
    requests[1].pixels = memory;  // memory has no destination to share
    requests[1].stride = 8;
    char reason[256] = {};
    zoro_options options = ZORO_OPTIONS_INIT;
    options.reason = reason;
    options.reason_size = sizeof reason;
    zoro_status statuses[4];
    EXPECT_EQ(zoro_crop_many(source.c_str(), requests, 4, statuses, &options),
              ZORO_INVALID_ARGUMENT);
    // The reason names the first pair found with one destination and quotes the shared path.
    EXPECT_EQ(std::string(reason), "requests 1 and 4 both write '" + a + "'");
    // Every status is set to the refusal, including those whose destinations were distinct.
    for (const zoro_status status : statuses) {
        EXPECT_EQ(status, ZORO_INVALID_ARGUMENT);
    }
    // Nothing is written before the check, so even b, named once, is never created.
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));

    // With c and b on indices 2 and 3 all destinations differ, and the same call succeeds; the
    // reason is shown only if it fails.
    const std::string c = dir.File("c.bmp");
    requests[2].path = c.c_str();
    requests[3].path = b.c_str();
    EXPECT_EQ(zoro_crop_many(source.c_str(), requests, 4, statuses, &options), ZORO_OK) << reason;
}

}  // namespace
}  // namespace zoro
