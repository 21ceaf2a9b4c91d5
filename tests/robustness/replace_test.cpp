// Replacing a file that exists: who may, and what the file stays. A file that the caller
// could not open for writing is left alone. A replaced file keeps its owner, group, mode
// and other names: it is renamed over where that keeps them all (a new inode), and
// otherwise overwritten with the finished result (the same inode). A crop onto its own
// source, under any of its names, stores the crop of the source as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "platform/platform.h"
#include "regions/crop_bitmap.h"
#include "robustness/unprivileged_child.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr gid_t kSharedGroup = 4242;   // nobody is a member of it in the child
constexpr gid_t kForeignGroup = 4343;  // nobody is not

enum class Outcome { kRefused, kRenamed, kOverwritten };
enum class User { kRoot, kNobody };

// A destination as it is found: whose it is, its mode, whether it has a second name, and
// what becomes of it when `user` replaces it.
struct Destination {
    const char* what;
    User user;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool secondName;
    Outcome outcome;
};

const Destination kDestinations[] = {
    {"read-only, root's", User::kNobody, 0, 0, 0444, false, Outcome::kRefused},
    {"read-only, the caller's", User::kNobody, kNobody, kNobody, 0444, false, Outcome::kRefused},
    {"root's, writable through the group", User::kNobody, 0, kSharedGroup, 0664, false,
     Outcome::kOverwritten},
    {"root's, writable by all", User::kNobody, 0, 0, 0666, false, Outcome::kOverwritten},
    {"the caller's", User::kNobody, kNobody, kNobody, 0640, false, Outcome::kRenamed},
    {"the caller's, set-group-ID in another of its groups", User::kNobody, kNobody, kSharedGroup,
     02660, false, Outcome::kRenamed},
    {"the caller's, of a group it is not in", User::kNobody, kNobody, kForeignGroup, 0664, false,
     Outcome::kOverwritten},
    {"the caller's, with a second name", User::kNobody, kNobody, kNobody, 0644, true,
     Outcome::kOverwritten},
    {"nobody's, replaced by root", User::kRoot, kNobody, kForeignGroup, 0640, false,
     Outcome::kRenamed},
    {"read-only, replaced by root", User::kRoot, 0, 0, 0444, false, Outcome::kRenamed},
    {"with a second name, replaced by root", User::kRoot, kNobody, kNobody, 0600, true,
     Outcome::kOverwritten},
};

struct Identity {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    ino_t inode = 0;
};

Identity IdentityOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return Identity{info.st_uid, info.st_gid, info.st_mode & 07777, info.st_nlink, info.st_ino};
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

void Crop(const std::string& source, const std::string& destination) {
    CropBitmapFile(fs::path(source).u16string().c_str(), fs::path(destination).u16string().c_str(),
                   4, 3, 1, 1);
}

class Replacing : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "giving files to other users needs root";
        }
        fs::permissions(dir_.Path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        BitmapImage image;
        Paint(image, 24, 7, 5);
        ASSERT_TRUE(image.SaveToFile(source_.c_str()));
        Paint(picture_, 8, 3, 2);
        ASSERT_TRUE(picture_.SaveToFile(dir_.File("picture.bmp").c_str()));
        pictureBytes_ = ReadBytes(dir_.File("picture.bmp"));
        Crop(source_, dir_.File("crop.bmp"));
        cropBytes_ = ReadBytes(dir_.File("crop.bmp"));
    }

    // A folder everyone may write, holding `name`: a copy of the source as `destination`
    // has it, and a hard link "second.bmp" to it when it has a second name.
    fs::path Prepare(const std::string& folderName, const std::string& name,
                     const Destination& destination) {
        const fs::path folder = dir_.Path() / folderName;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::all);
        const std::string path = (folder / name).string();
        WriteBytes(path, ReadBytes(source_));
        EXPECT_EQ(::chown(path.c_str(), destination.owner, destination.group), 0);
        EXPECT_EQ(::chmod(path.c_str(), destination.mode), 0);
        if (destination.secondName) {
            fs::create_hard_link(path, folder / "second.bmp");
        }
        return folder;
    }

    // Runs `operation` as `user`: in this process for root, in a child as nobody, a
    // member of kSharedGroup. The operation tells whether what it saw was as expected.
    // False when it could not be run as that user.
    template <typename Operation>
    bool As(User user, const fs::path& folder, Operation operation) {
        if (user == User::kRoot) {
            EXPECT_TRUE(operation()) << "the operation reported an unexpected result";
            return true;
        }
        const int status =
            InUnprivilegedChild(folder, [&] { return operation() ? 0 : 1; }, {kSharedGroup});
        EXPECT_TRUE(status == 0 || status == kCannotTest)
            << "the child ended with " << status << " (1: an unexpected result)";
        return status != kCannotTest;
    }

    // The file at `path` after an attempt to store `bytes` there: stored or left as it was,
    // as the same file or a new one, and in either case still what it was.
    void ExpectOutcome(const std::string& path, const Identity& before, const Bytes& previous,
                       const Bytes& bytes, Outcome outcome) {
        const Identity after = IdentityOf(path);
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.links, before.links);
        if (outcome == Outcome::kRenamed) {
            EXPECT_NE(after.inode, before.inode) << "not replaced by a rename";
        } else {
            EXPECT_EQ(after.inode, before.inode) << "not the same file";
        }
        const bool kept = ReadBytes(path) == previous;
        const bool stored = ReadBytes(path) == bytes;
        EXPECT_TRUE(outcome == Outcome::kRefused ? kept : stored)
            << (kept     ? "the file was left as it was"
                : stored ? "the file was written"
                         : "the file holds other bytes");
    }

    TempDir dir_{Reach::kEveryone};  // the child reaches it wherever the clone lies
    const std::string source_ = dir_.File("source.bmp");
    BitmapImage picture_;
    Bytes pictureBytes_;
    Bytes cropBytes_;
};

TEST_F(Replacing, ADestinationStaysWhatItWasAndOnlyItsWritersReplaceIt) {
    int index = 0;
    for (const Destination& destination : kDestinations) {
        SCOPED_TRACE(destination.what);
        const fs::path folder = Prepare("case" + std::to_string(index++), "out.bmp", destination);
        const std::string path = (folder / "out.bmp").string();
        const std::vector<std::string> names = Sorted(Listing(folder));

        // A save that fails part-way leaves the file alone, even where it would have been
        // overwritten: the whole result is made before the file is touched.
        Identity before = IdentityOf(path);
        if (!As(destination.user, folder, [&] {
                LimitWritesForTesting(60);
                const bool saved = picture_.SaveToFile(path.c_str());
                LimitWritesForTesting(-1);
                return !saved;
            })) {
            GTEST_SKIP() << "cannot act as an unprivileged user here";
        }
        ExpectOutcome(path, before, ReadBytes(source_), {}, Outcome::kRefused);
        EXPECT_EQ(Sorted(Listing(folder)), names);

        before = IdentityOf(path);
        As(destination.user, folder, [&] {
            return picture_.SaveToFile(path.c_str()) == (destination.outcome != Outcome::kRefused);
        });
        ExpectOutcome(path, before, ReadBytes(source_), pictureBytes_, destination.outcome);
        EXPECT_EQ(Sorted(Listing(folder)), names);

        const Bytes previous = ReadBytes(path);
        before = IdentityOf(path);
        As(destination.user, folder, [&] {
            Crop(source_, path);
            return true;
        });
        ExpectOutcome(path, before, previous, cropBytes_, destination.outcome);
        EXPECT_EQ(Sorted(Listing(folder)), names);
        if (destination.secondName) {
            EXPECT_EQ(ReadBytes((folder / "second.bmp").string()), ReadBytes(path));
        }
    }
}

TEST_F(Replacing, ACropOntoItsOwnSourceStoresTheCropOfTheSourceAsItWas) {
    const Destination kinds[] = {kDestinations[0], kDestinations[2], kDestinations[4]};
    enum class Name { kItself, kHardLink, kSymbolicLink };
    int index = 0;
    for (Name name : {Name::kItself, Name::kHardLink, Name::kSymbolicLink}) {
        for (const Destination& kind : kinds) {
            SCOPED_TRACE(std::string(kind.what) + ", named " +
                         (name == Name::kItself     ? "by itself"
                          : name == Name::kHardLink ? "through a hard link"
                                                    : "through a symbolic link"));
            const fs::path folder = Prepare("case" + std::to_string(index++), "picture.bmp", kind);
            const std::string source = (folder / "picture.bmp").string();
            std::string destination = source;
            if (name == Name::kHardLink) {
                destination = (folder / "other.bmp").string();
                fs::create_hard_link(source, destination);
            } else if (name == Name::kSymbolicLink) {
                destination = (folder / "alias.bmp").string();
                fs::create_symlink("picture.bmp", destination);
            }
            const std::vector<std::string> names = Sorted(Listing(folder));
            const Identity before = IdentityOf(source);
            const Bytes original = ReadBytes(source);

            if (!As(kind.user, folder, [&] {
                    Crop(source, destination);
                    return true;
                })) {
                GTEST_SKIP() << "cannot act as an unprivileged user here";
            }
            const Outcome outcome = name == Name::kHardLink && kind.outcome == Outcome::kRenamed
                                        ? Outcome::kOverwritten
                                        : kind.outcome;
            ExpectOutcome(source, before, original, cropBytes_, outcome);
            EXPECT_EQ(ReadBytes(destination), ReadBytes(source));
            EXPECT_EQ(Sorted(Listing(folder)), names);
            if (name == Name::kSymbolicLink) {
                EXPECT_TRUE(fs::is_symlink(destination));
            }
        }
    }
}

}  // namespace
}  // namespace zoro
