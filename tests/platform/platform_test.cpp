/*
 * Tests the platform layer's streams and its text, memory and executable-path helpers. The reading
 * tests check that short reads, exact reads and skips share one end-of-file rule and return the
 * file's bytes through the stream's buffering, for regular files, FIFOs and /proc files. The
 * writing tests check that output goes to a temporary that replaces the file only when CloseStream
 * succeeds, that permissions and symbolic links are kept, and that AbandonStream leaves the old
 * file. HookFileStepsForTesting installs a callback that logs each file step and can fail one; the
 * tests set it just before opening and clear it right after closing.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/executable_path.h"
#include "support/temp_dir.h"

namespace zoro {
namespace {

// Each test gets its own TempDir, so files made by Make or written by a stream never meet another
// test's files; Make writes the bytes directly and returns the full path.
class StreamTest : public ::testing::Test {
  protected:
    std::string Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir_.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    TempDir dir_;
};

TEST_F(StreamTest, OpenRefusesMissingFilesFoldersNullPathsAndUnknownModes) {
    std::string file = Make("a.bin", {1, 2, 3});
    // A missing file, a folder opened for reading or writing, a null path, the mode "r+", and a
    // write into a folder that does not exist all fail at the open and return null.
    EXPECT_EQ(OpenStream(dir_.File("missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenStream(dir_.Path().c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenStream(dir_.Path().c_str(), "wb"), nullptr);
    EXPECT_EQ(OpenStream(nullptr, "rb"), nullptr);
    EXPECT_EQ(OpenStream(file.c_str(), "r+"), nullptr);
    EXPECT_EQ(OpenStream(dir_.File("no/such/folder/x").c_str(), "wb"), nullptr);
}

TEST_F(StreamTest, EndOfFileIsSetByTheFirstShortRead) {
    std::string path = Make("a.bin", {1, 2, 3, 4, 5});
    Stream* s = OpenStream(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(ReadItems(buffer, 2, 2, s), 2u);
    EXPECT_FALSE(EndOfStream(s));
    // One byte is left: an item of two comes up short, and consumes it.
    EXPECT_EQ(ReadItems(buffer, 2, 1, s), 0u);
    // The short read reports zero items, yet it has still copied the single byte it found into the
    // buffer.
    EXPECT_EQ(buffer[0], 5);
    EXPECT_TRUE(EndOfStream(s));
    EXPECT_EQ(ReadItems(buffer, 1, 1, s), 0u);
    EXPECT_TRUE(CloseStream(s));
}

TEST_F(StreamTest, ReadingExactlyTheLastBytesDoesNotSetEndOfFile) {
    std::string path = Make("a.bin", {1, 2, 3, 4});
    Stream* s = OpenStream(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    std::uint8_t buffer[4];
    // All four bytes asked of a four-byte file arrive, so end of file waits for the next read,
    // which finds nothing.
    EXPECT_EQ(ReadItems(buffer, 4, 1, s), 1u);
    EXPECT_FALSE(EndOfStream(s));
    EXPECT_EQ(ReadItems(buffer, 1, 1, s), 0u);
    EXPECT_TRUE(EndOfStream(s));
    CloseStream(s);
}

TEST_F(StreamTest, LargeAndSmallReadsInterleaveInOrder) {
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The pattern shifts every 251 bytes, so a chunk placed at a wrong offset would not match;
        // the chunk sizes mix single bytes with reads of up to 100000.
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    std::string path = Make("big.bin", bytes);
    Stream* s = OpenStream(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    std::vector<std::uint8_t> got(bytes.size());
    std::size_t at = 0;
    for (std::size_t chunk : {1u, 3u, 70000u, 2u, 100000u, 5u}) {
        ASSERT_EQ(ReadItems(got.data() + at, 1, chunk, s), chunk);
        at += chunk;
    }
    EXPECT_EQ(ReadItems(got.data() + at, 1, bytes.size() - at, s), bytes.size() - at);
    EXPECT_EQ(got, bytes);
    CloseStream(s);
}

// A few bytes of each of many wide rows, as a narrow region reads them: seeks between small
// reads, reads that run past the smaller fill that follows a seek, and sequential reads after
// them all give the file's bytes.
TEST_F(StreamTest, SmallReadsBetweenSeeksGiveTheFilesBytes) {
    std::vector<std::uint8_t> bytes(400000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    }
    const std::string path = Make("rows.bin", bytes);
    Stream* s = OpenStream(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    // at tracks the absolute offset: the first step skips to 70000 and reads 768, the second skips
    // 69232 to land at 140000, and the steps end at 386698, inside the 400000 bytes.
    std::size_t at = 0;
    const struct {
        std::uint64_t skip;
        std::size_t read;
    } steps[] = {{70000, 768}, {69232, 768}, {100, 5000}, {0, 3000}, {90000, 4096},
                 {1, 1},       {0, 8191},    {65536, 2},  {3, 70000}};
    for (const auto& step : steps) {
        SCOPED_TRACE(at);
        ASSERT_EQ(SkipBytes(s, step.skip), step.skip);
        at += static_cast<std::size_t>(step.skip);
        std::vector<std::uint8_t> got(step.read);
        ASSERT_EQ(ReadItems(got.data(), 1, step.read, s), step.read);
        EXPECT_TRUE(
            std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)));
        at += step.read;
    }
    CloseStream(s);
}

// A skip is a read whose bytes are not handed out: the same count, the same end-of-file
// rule and the same next byte, whether the file is seeked in or, as a pipe, read through;
// the last bytes passed over come back on request.
TEST_F(StreamTest, SkippingIsReadingWithoutTheBytes) {
    ::signal(SIGPIPE, SIG_IGN);            // a stream closed before the pipe is drained
    constexpr std::size_t kSize = 200000;  // more than the stream's buffer holds
    std::vector<std::uint8_t> bytes(kSize);
    for (std::size_t i = 0; i < kSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 % 253);
    }
    const std::string file = Make("file.bin", bytes);
    const std::string pipe = dir_.File("pipe.bin");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::size_t readFirst;  // bytes read before the skip
        std::uint64_t skip;
        std::size_t tail;
    } cases[] = {
        {0, 0, 4},       {10, 5, 4},          {10, 3, 8},     {0, 150000, 4},
        {70000, 100, 2}, {10, kSize - 10, 4}, {10, kSize, 4}, {100, ~std::uint64_t{0}, 8},
        {kSize, 1, 4},   {5, 1, 0},
    };
    for (const std::string& path : {file, pipe}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((path == pipe ? "pipe, " : "file, ") + std::to_string(c.readFirst) +
                         " read, " + std::to_string(c.skip) + " skipped");
            // Opening a FIFO for reading waits for a writer, so the writer thread starts before
            // OpenStream; it stops at its first failed write, which with SIGPIPE ignored is what
            // an early close of the stream causes.
            std::thread writer;
            if (path == pipe) {
                writer = std::thread([&] {
                    const int fd = ::open(pipe.c_str(), O_WRONLY);
                    for (std::size_t done = 0; fd >= 0 && done < kSize;) {
                        const ssize_t put = ::write(fd, bytes.data() + done, kSize - done);
                        if (put <= 0) {
                            break;
                        }
                        done += static_cast<std::size_t>(put);
                    }
                    ::close(fd);
                });
            }
            Stream* s = OpenStream(path.c_str(), "rb");
            ASSERT_NE(s, nullptr);
            // Sizing the buffer one byte past the read keeps data() a real pointer when nothing is
            // read first.
            std::vector<std::uint8_t> first(c.readFirst + 1);
            ASSERT_EQ(ReadItems(first.data(), 1, c.readFirst, s), c.readFirst);
            // The cases ask for at most 8 tail bytes, so kMaxSkipTail must be at least 8.
            std::uint8_t tail[kMaxSkipTail] = {};
            // A skip is capped by what is left: with 10 read and kSize skipped, held is 199990,
            // the skip returns 199990 and end of file is set, while skipping exactly held bytes
            // leaves it clear.
            const std::uint64_t held = kSize - c.readFirst;
            const std::uint64_t expected = c.skip < held ? c.skip : held;
            EXPECT_EQ(SkipBytes(s, c.skip, tail, c.tail), expected);
            EXPECT_EQ(EndOfStream(s), c.skip > held);
            // The tail holds the last of the skipped bytes and never more than were skipped: 10
            // read, 3 skipped and 8 asked for gives bytes 10 to 12.
            const auto tailHeld =
                static_cast<std::size_t>(std::min<std::uint64_t>(c.tail, expected));
            const std::size_t end = c.readFirst + static_cast<std::size_t>(expected);
            EXPECT_EQ(std::vector<std::uint8_t>(tail, tail + tailHeld),
                      std::vector<std::uint8_t>(
                          bytes.begin() + static_cast<std::ptrdiff_t>(end - tailHeld),
                          bytes.begin() + static_cast<std::ptrdiff_t>(end)));
            std::uint8_t next = 0;
            EXPECT_EQ(ReadItems(&next, 1, 1, s), end < kSize ? 1u : 0u);
            if (end < kSize) {
                EXPECT_EQ(next, bytes[end]);
            }
            CloseStream(s);
            // The stream closes first, which lets a writer still blocked on the pipe fail and
            // return before the join.
            if (writer.joinable()) {
                writer.join();
            }
        }
    }
}

TEST_F(StreamTest, WriteReplacesTheFileOnlyOnClose) {
    std::string path = Make("out.bin", {9, 9, 9});
    // Until the close the file keeps its old bytes; after it the folder holds only the one name,
    // so no temporary is left.
    Stream* s = OpenStream(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    const std::uint8_t data[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(WriteItems(data, 1, 5, s), 5u);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_TRUE(CloseStream(s));
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Listing(dir_.Path()).size(), 1u);
}

TEST_F(StreamTest, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
    std::string path = Make("out.bin", {9, 9, 9});
    Stream* s = OpenStream(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    const std::uint8_t data[] = {1, 2};
    WriteItems(data, 1, 2, s);
    // The two written bytes are dropped with the stream.
    AbandonStream(s);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{9, 9, 9}));
    EXPECT_EQ(Listing(dir_.Path()), (std::vector<std::string>{"out.bin"}));
}

TEST_F(StreamTest, NewFileGetsUmaskPermissionsAndReplacedFileKeepsItsOwn) {
    std::string fresh = dir_.File("fresh.bin");
    // With umask 022 a new file gets 0666 less 022, that is 0644; the mask only has to hold across
    // the open and is restored at once.
    mode_t old = ::umask(022);
    Stream* s = OpenStream(fresh.c_str(), "wb");
    ::umask(old);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(CloseStream(s));
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    std::string kept = Make("kept.bin", {1});
    ::chmod(kept.c_str(), 0600);
    // The replaced file had 0600 and keeps it, rather than taking the 0644 a new file would get.
    s = OpenStream(kept.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(CloseStream(s));
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StreamTest, WritingThroughASymbolicLinkReplacesItsTarget) {
    std::string target = Make("target.bin", {1});
    std::string link = dir_.File("link.bin");
    ASSERT_EQ(::symlink("target.bin", link.c_str()), 0);
    Stream* s = OpenStream(link.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    const std::uint8_t data[] = {7, 8};
    // One item of two bytes; afterward the link must still be a link, with its target holding the
    // new bytes.
    WriteItems(data, 2, 1, s);
    ASSERT_TRUE(CloseStream(s));
    struct stat info;
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{7, 8}));
}

TEST_F(StreamTest, LargeWritesArriveWhole) {
    std::vector<std::uint8_t> bytes(200001);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 9));
    }
    std::string path = dir_.File("big.bin");
    Stream* s = OpenStream(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    // 3 + 150000 + 2 x 24999 bytes make up the 200001 of the pattern, the last call counting
    // two-byte items.
    EXPECT_EQ(WriteItems(bytes.data(), 1, 3, s), 3u);
    EXPECT_EQ(WriteItems(bytes.data() + 3, 1, 150000, s), 150000u);
    EXPECT_EQ(WriteItems(bytes.data() + 150003, 2, 24999, s), 24999u);
    ASSERT_TRUE(CloseStream(s));
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(StreamTest, ASkipDoesNotTrustTheSizeAFileReports) {
    // Files of /proc report a size of 0 and hold more.
    const std::vector<std::uint8_t> text = ReadBytes("/proc/version");
    if (text.size() < 16) {
        GTEST_SKIP() << "/proc/version cannot be read here";
    }
    Stream* s = OpenStream("/proc/version", "rb");
    ASSERT_NE(s, nullptr);
    std::uint8_t tail[4] = {};
    // Skipping 6 with a 4-byte tail hands back bytes 2 to 5. The next read gives bytes 6 to 9, and
    // a skip of 1 MiB then returns only the text.size() - 10 bytes left and sets end of file.
    EXPECT_EQ(SkipBytes(s, 6, tail, 4), 6u);
    EXPECT_TRUE(std::equal(tail, tail + 4, text.begin() + 2));
    std::uint8_t next[4] = {};
    ASSERT_EQ(ReadItems(next, 1, 4, s), 4u);
    EXPECT_TRUE(std::equal(next, next + 4, text.begin() + 6));
    EXPECT_FALSE(EndOfStream(s));
    EXPECT_EQ(SkipBytes(s, 1u << 20), text.size() - 10);
    EXPECT_TRUE(EndOfStream(s));
    CloseStream(s);
}

// What the step hook saw, and the error it answers one kind of step with.
struct StepLog {
    std::vector<FileStep> steps;
    FileStep refused = FileStep::kOpen;
    int error = 0;

    // The hook logs every step and answers the refused step with error and every other step with
    // 0, so with error left at 0 nothing is refused.
    static int Record(FileStep step, void* context) {
        auto* log = static_cast<StepLog*>(context);
        log->steps.push_back(step);
        return step == log->refused ? log->error : 0;
    }
    bool Has(FileStep step) const {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }
    // Position of the first (or last) `step`; steps.size() when there is none.
    std::size_t First(FileStep step) const {
        // Subtracting begin turns the iterator find returns into a position, which is steps.size()
        // when find reaches the end.
        return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) -
                                        steps.begin());
    }
    std::size_t Last(FileStep step) const {
        // A reverse iterator k places from rbegin is the element at size - 1 - k: with 5 steps and
        // a match at rbegin + 1, the position is 3.
        auto found = std::find(steps.rbegin(), steps.rend(), step);
        return found == steps.rend()
                   ? steps.size()
                   : steps.size() - 1 - static_cast<std::size_t>(found - steps.rbegin());
    }
};

// what names the case in test output; existing puts out.bin there before the write; unnamedRefused
// makes the hook refuse the unnamed temporary.
struct StepCase {
    const char* what;
    bool existing;
    bool unnamedRefused;
};

// Named, so that the test framework does not print the padding bytes of the case.
void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.what;
}

class WriteSteps : public StreamTest, public ::testing::WithParamInterface<StepCase> {};

// A file that is replaced is on the disk before its name moves, and its folder after; a
// new file costs no sync, since nothing old can be lost. Both hold whether the temporary
// is unnamed or, where the system refuses that, named from the start.
TEST_P(WriteSteps, ReplacingSyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    const StepCase& c = GetParam();
    const std::string path = dir_.File("out.bin");
    if (c.existing) {
        Make("out.bin", {9, 9});
    }
    const std::vector<std::uint8_t> bytes(100000, 7);
    StepLog log;
    // The unnamed open is answered with EOPNOTSUPP in the refusing cases and 0 otherwise, so in
    // the other cases it is only logged.
    log.refused = FileStep::kOpenUnnamed;
    log.error = c.unnamedRefused ? EOPNOTSUPP : 0;
    HookFileStepsForTesting(&StepLog::Record, &log);
    Stream* s = OpenStream(path.c_str(), "wb");
    const bool written =
        s != nullptr && WriteItems(bytes.data(), 1, bytes.size(), s) == bytes.size();
    const bool closed = CloseStream(s);
    // The hook is cleared before any ASSERT can return from the test, so it never stays installed
    // pointing at this local log.
    HookFileStepsForTesting(nullptr, nullptr);
    ASSERT_TRUE(written && closed);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(Listing(dir_.Path()), std::vector<std::string>{"out.bin"});

    // A write counts as unnamed when it linked its temporary in; exactly one of that and a named
    // temporary must show in the log.
    const bool unnamed = !c.unnamedRefused && log.Has(FileStep::kLink);
    EXPECT_NE(unnamed, log.Has(FileStep::kTemporary));
    if (c.existing) {
        ASSERT_TRUE(log.Has(FileStep::kSync) && log.Has(FileStep::kRename));
        // For a replaced file, every write comes before the sync, the sync before the rename, and
        // the folder sync is the last step logged.
        EXPECT_LT(log.Last(FileStep::kWrite), log.First(FileStep::kSync));
        EXPECT_LT(log.First(FileStep::kSync), log.First(FileStep::kRename));
        if (unnamed) {
            EXPECT_LT(log.First(FileStep::kSync), log.First(FileStep::kLink));
            EXPECT_LT(log.First(FileStep::kLink), log.First(FileStep::kRename));
        }
        EXPECT_EQ(log.Last(FileStep::kSyncFolder), log.steps.size() - 1);
    } else {
        EXPECT_FALSE(log.Has(FileStep::kSync));
        EXPECT_FALSE(log.Has(FileStep::kSyncFolder));
        // The unnamed file is linked straight to its name.
        EXPECT_EQ(log.Has(FileStep::kRename), !unnamed);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteSteps,
                         ::testing::Values(StepCase{"NewFile", false, false},
                                           StepCase{"ExistingFile", true, false},
                                           StepCase{"NewFileNamedTemporary", false, true},
                                           StepCase{"ExistingFileNamedTemporary", true, true}),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                             // The case's what becomes the suffix of the test's name.
                             return std::string(param.param.what);
                         });

// A step the system refuses fails the close with that step and error, and leaves the old
// file (or none) and no temporary; a new file's link or close is a step like the others.
TEST_F(StreamTest, AFailedStepIsReportedAndLeavesWhatWasThere) {
    for (const bool existing : {false, true}) {
        for (FileStep step :
             {FileStep::kWrite, FileStep::kSync, FileStep::kLink, FileStep::kRename}) {
            SCOPED_TRACE(std::string(existing ? "existing, step " : "new, step ") +
                         std::to_string(static_cast<int>(step)));
            const std::string path = dir_.File("out.bin");
            // Each round starts without the out.bin left by the previous round.
            std::remove(path.c_str());
            if (existing) {
                Make("out.bin", {1, 2, 3});
            }
            StepLog log;
            log.refused = step;
            log.error = EIO;
            HookFileStepsForTesting(&StepLog::Record, &log);
            Stream* s = OpenStream(path.c_str(), "wb");
            const std::uint8_t bytes[4] = {4, 5, 6, 7};
            WriteItems(bytes, 1, 4, s);
            WriteError error;
            const bool closed = CloseStream(s, &error);
            HookFileStepsForTesting(nullptr, nullptr);
            // A new file is neither synced nor renamed; only an unnamed file is linked.
            const bool reached = log.Has(step);
            // The test expects write and link to be reached for new and existing files alike, and
            // sync and rename only when a file is replaced.
            EXPECT_EQ(reached, step == FileStep::kWrite || step == FileStep::kLink || existing);
            // A step that is never taken cannot fail, so the close succeeds.
            if (!reached) {
                EXPECT_TRUE(closed);
                continue;
            }
            EXPECT_FALSE(closed);
            EXPECT_EQ(error.step, step);
            EXPECT_EQ(error.number, EIO);
            if (existing) {
                EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
                EXPECT_EQ(Listing(dir_.Path()), std::vector<std::string>{"out.bin"});
            } else {
                // A new file whose step failed leaves the folder empty, with neither the file nor
                // a temporary.
                EXPECT_TRUE(Listing(dir_.Path()).empty());
            }
        }
    }
}

TEST(Text, WideStringLength) {
    EXPECT_EQ(WideStringLength(u""), 0u);
    EXPECT_EQ(WideStringLength(u"abc"), 3u);
    // Lengths count UTF-16 units, so a character outside the basic plane counts as two; null
    // counts as zero.
    EXPECT_EQ(WideStringLength(u"\U0001F600"), 2u);
    EXPECT_EQ(WideStringLength(nullptr), 0u);
}

TEST(Text, WideToNarrowIsUtf8) {
    struct Case {
        const char16_t* wide;
        const char* narrow;
    } cases[] = {
        {u"plain.bmp", "plain.bmp"},
        {u"caf\u00e9", "caf\xc3\xa9"},
        {u"\u65e5\u672c.bmp", "\xe6\x97\xa5\xe6\x9c\xac.bmp"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {u"a\xD800z", "a\xef\xbf\xbdz"},  // unpaired high surrogate
        {u"\xDC00", "\xef\xbf\xbd"},      // unpaired low surrogate
        // Lone U+DC80 to U+DCFF carry the bytes of names that are not UTF-8.
        {u"a\xDC80z", "a\x80z"},
        {u"\xDCFF\xDCE9", "\xff\xe9"},
        {u"\xDC7F", "\xef\xbf\xbd"},
        {u"\xDD00", "\xef\xbf\xbd"},
        {u"\xDBFF\xDCFF", "\xf4\x8f\xb3\xbf"},  // paired: U+10FCFF, no byte
        {u"\xDC80\xDC80", "\x80\x80"},
    };
    for (const Case& c : cases) {
        const std::size_t units = WideStringLength(c.wide);
        // The buffer is NarrowBytesNeeded plus one for the terminator and is prefilled with 'x',
        // so EXPECT_STREQ also proves the terminator was written in the right place.
        std::vector<char> buffer(NarrowBytesNeeded(c.wide, units) + 1, 'x');
        ASSERT_TRUE(WideToNarrow(c.wide, buffer.data(), buffer.size()));
        EXPECT_STREQ(buffer.data(), c.narrow);
    }
}

TEST(Text, WideToNarrowReportsWhatDidNotFit) {
    char buffer[4];
    // A buffer of 4 takes 3 bytes and the terminator and reports false; a three-byte character in
    // a buffer of 3 is left out whole, so the result is empty rather than a partial sequence.
    EXPECT_FALSE(WideToNarrow(u"abcdef", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(WideToNarrow(u"\u65e5", buffer, 3));
    EXPECT_STREQ(buffer, "");
}

TEST(Text, UpperCaseAndRounding) {
    EXPECT_EQ(UpperCase('p'), 'P');
    EXPECT_EQ(UpperCase('W'), 'W');
    EXPECT_EQ(UpperCase('1'), '1');
    // Floor rounds down, so -0.5 becomes -1, not 0.
    EXPECT_EQ(Floor(-0.5), -1.0);
    EXPECT_EQ(Floor(2.999), 2.0);
}

TEST(Memory, AllocationFailureReturnsNull) {
    // More than the address space holds: on a 32-bit system half of it can be had, and
    // memcheck takes a 64-bit size with the top bit set for a mistake.
    constexpr std::size_t kTooLarge = sizeof(std::size_t) >= 8 ? SIZE_MAX / 2 : SIZE_MAX - 4095;
    // Both allocators return null for a size that cannot be had.
    EXPECT_EQ(AllocateArray(kTooLarge), nullptr);
    EXPECT_EQ(AllocateGrid(kTooLarge), nullptr);
    void* block = AllocateArray(16);
    EXPECT_NE(block, nullptr);
    ReleaseArray(block);
}

// Under qemu too, where /proc/self/exe must be the emulated program, not the emulator.
TEST(Executable, PathNamesThisTestProgram) {
    std::string path;
    ASSERT_TRUE(ExecutablePath(path));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Only the last path element is compared, the name the test program is built under.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_tests");
}

}  // namespace
}  // namespace zoro
