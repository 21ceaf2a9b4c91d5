// How bmptool turns command-line bytes into the module's UTF-16, checked against the
// platform's conversion back to bytes.
#include "tools/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace zoro {
namespace {

std::string BackToBytes(const std::u16string& wide) {
    std::vector<char> buffer(NarrowBytesNeeded(wide.c_str(), wide.size()) + 1);
    EXPECT_TRUE(WideToNarrow(wide.c_str(), buffer.data(), buffer.size()));
    return buffer.data();
}

TEST(ArgumentsAsUtf16, WellFormedUtf8IsDecodedAndOtherBytesBecomeLoneSurrogates) {
    const struct {
        std::string bytes;
        std::u16string wide;
    } cases[] = {
        {"plain.bmp", u"plain.bmp"},
        {"caf\xc3\xa9", u"caf\u00e9"},
        {"\xf0\x9f\x98\x80", u"\U0001F600"},
        {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
        {"a\xff", u"a\xDCFF"},
        {"\x80", u"\xDC80"},
        {"\xc0\x80", u"\xDCC0\xDC80"},                      // overlong
        {"\xe0\x9f\xbf", u"\xDCE0\xDC9F\xDCBF"},            // overlong
        {"\xed\xa0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
        {"\xed\xb2\x80", u"\xDCED\xDCB2\xDC80"},            // ... which looks like an escape
        {"\xf4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // above U+10FFFF
        {"\xe6\x97z", u"\xDCE6\xDC97z"},                    // cut short
        {"\xf5\x80", u"\xDCF5\xDC80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utf16FromArgument(c.bytes), c.wide);
    }
}

// Every byte string reaches the file system unchanged. All strings of one and two bytes,
// and three- and four-byte strings around every lead byte of a longer sequence.
TEST(ArgumentsAsUtf16, EveryByteStringComesBackUnchanged) {
    std::vector<std::string> strings;
    for (int a = 1; a < 256; ++a) {
        strings.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 256; ++b) {
            strings.push_back({static_cast<char>(a), static_cast<char>(b)});
        }
    }
    for (int lead : {0xC2, 0xDF, 0xE0, 0xE6, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5}) {
        for (int b = 1; b < 256; ++b) {
            for (int c : {0x41, 0x80, 0xBF, 0xC0}) {
                strings.push_back(
                    {static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)});
                strings.push_back(
                    {static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c), '\x80'});
            }
        }
    }
    for (const std::string& bytes : strings) {
        ASSERT_EQ(BackToBytes(Utf16FromArgument(bytes)), bytes);
    }
}

}  // namespace
}  // namespace zoro
