// Names of open descriptors, as /dev/stdout is one: a write stream on one writes where the
// descriptor stands, with no temporary beside a name that has no folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

// Writes `bytes` through a stream on `path`; true when the close put them in place.
bool WriteThrough(const std::string& path, const std::string& bytes, WriteError& error) {
    OwnedStream stream = Open(path.c_str(), "wb", &error);
    return stream != nullptr &&
           WriteItems(bytes.data(), 1, bytes.size(), stream.get()) == bytes.size() &&
           Close(std::move(stream), &error);
}

std::string ReadAll(int descriptor) {
    std::string text;
    char buffer[64];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(DescriptorNames, APipeIsWrittenThroughItsDescriptor) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    for (const std::string folder : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(folder);
        WriteError error;
        EXPECT_TRUE(WriteThrough(folder + std::to_string(ends[1]), "piped", error)) << error.number;
        EXPECT_EQ(error.number, 0);
        EXPECT_EQ(TryWriting((folder + std::to_string(ends[1])).c_str(), 5).number, 0);
    }
    ::close(ends[1]);
    EXPECT_EQ(ReadAll(ends[0]), "pipedpiped");
    ::close(ends[0]);
}

// A file a shell opened to append to keeps what it held: the bytes go after it.
TEST(DescriptorNames, AFileOpenedToAppendToIsAppendedTo) {
    TempDir dir;
    const std::string path = dir.File("log");
    WriteBytes(path, {'o', 'l', 'd'});
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(descriptor, 0);
    WriteError error;
    EXPECT_TRUE(WriteThrough("/dev/fd/" + std::to_string(descriptor), "new", error));
    ::close(descriptor);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd', 'n', 'e', 'w'}));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"log"});

    // A descriptor that is not open is the system's "bad descriptor", found at the open.
    EXPECT_FALSE(WriteThrough("/dev/fd/999", "x", error));
    EXPECT_EQ(error.step, FileStep::kOpen);
    EXPECT_EQ(error.number, EBADF);
}

}  // namespace
}  // namespace zoro
