// A save or a crop killed at any step of putting its file in place. The process is killed
// in a child, through the platform's step hook, before the Nth system call of the write
// (open, write, sync, link, rename); no sleeps. Every kill leaves the old file or the new
// one whole. With an unnamed temporary nothing else is left, except a complete temporary
// when the kill falls between its link and its rename; with the named temporary (forced
// here as where the system refuses an unnamed one) the temporary itself may be left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "image/bitmap_image.h"
#include "platform/platform.h"
#include "regions/crop_bitmap.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace zoro {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

enum class Operation { kSave, kCrop };

struct KillCase {
    const char* what;
    Operation operation;
    bool existing;       // the destination is there before, and replaced
    bool namedFallback;  // the unnamed temporary is refused, as on file systems without one
};

// Named, so that the test framework does not print the padding bytes of the case.
void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.what;
}

// The steps seen so far in this process, the one to die at (0: none), and whether to
// refuse the unnamed temporary.
struct Plan {
    std::vector<FileStep> seen;
    std::size_t killAt = 0;
    bool refuseUnnamed = false;
};

int Step(FileStep step, void* context) {
    auto* plan = static_cast<Plan*>(context);
    plan->seen.push_back(step);
    if (plan->seen.size() == plan->killAt) {
        ::raise(SIGKILL);
    }
    return plan->refuseUnnamed && step == FileStep::kOpenUnnamed ? EOPNOTSUPP : 0;
}

class Killed : public ::testing::TestWithParam<KillCase> {
  protected:
    void SetUp() override {
        // Larger than the stream's buffer, so the file is written in more than one piece.
        Paint(image_, 24, 200, 120);
        source_ = dir_.File("source.bmp");
        ASSERT_TRUE(image_.SaveToFile(source_.c_str()));
    }

    // Runs the case's operation onto `folder`/out.bmp under `plan`; the new file's bytes
    // are those of a run that is not killed.
    void Run(const fs::path& folder, Plan& plan) {
        const std::string out = (folder / "out.bmp").string();
        HookFileStepsForTesting(&Step, &plan);
        if (GetParam().operation == Operation::kSave) {
            image_.SaveToFile(out.c_str());
        } else {
            CropBitmapFile(Wide(source_).c_str(), Wide(out).c_str(), 190, 115, 5, 5);
        }
        HookFileStepsForTesting(nullptr, nullptr);
    }

    fs::path Folder(const std::string& name) {
        const fs::path folder = dir_.Path() / name;
        fs::create_directories(folder);
        if (GetParam().existing) {
            WriteBytes((folder / "out.bmp").string(), kOld);
        }
        return folder;
    }

    const Bytes kOld = Bytes(70, 'o');
    TempDir dir_;
    BitmapImage image_;
    std::string source_;
};

TEST_P(Killed, EveryKillLeavesTheOldFileOrTheNewOneAndNoStrayTemporary) {
    const KillCase& c = GetParam();
    Plan whole;
    whole.refuseUnnamed = c.namedFallback;
    const fs::path reference = Folder("whole");
    Run(reference, whole);
    const Bytes fresh = ReadBytes((reference / "out.bmp").string());
    ASSERT_GT(fresh.size(), 64u * 1024u);
    ASSERT_FALSE(whole.seen.empty());

    for (std::size_t n = 1; n <= whole.seen.size(); ++n) {
        const FileStep step = whole.seen[n - 1];
        const fs::path folder = Folder("kill-" + std::to_string(n));
        const pid_t child = ::fork();
        if (child == 0) {
            Plan plan;
            plan.killAt = n;
            plan.refuseUnnamed = c.namedFallback;
            Run(folder, plan);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << n;

        std::vector<std::string> others;
        Bytes leftover;
        for (const std::string& name : Listing(folder)) {
            if (name != "out.bmp") {
                others.push_back(name);
                leftover = ReadBytes((folder / name).string());
            }
        }
        const Bytes now = ReadBytes((folder / "out.bmp").string());
        const bool old = c.existing ? now == kOld : !fs::exists(folder / "out.bmp");
        EXPECT_TRUE(old || now == fresh) << "step " << n;
        if (!c.namedFallback) {
            // Only between the link and the rename is the temporary named, and it is whole.
            const std::size_t allowed = step == FileStep::kRename ? 1 : 0;
            ASSERT_EQ(others.size(), allowed) << "step " << n;
            if (allowed == 1) {
                EXPECT_EQ(leftover, fresh) << "step " << n;
            }
        } else {
            EXPECT_LE(others.size(), 1u) << "step " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Killed,
    ::testing::Values(KillCase{"SaveNew", Operation::kSave, false, false},
                      KillCase{"SaveReplacing", Operation::kSave, true, false},
                      KillCase{"CropNew", Operation::kCrop, false, false},
                      KillCase{"CropReplacing", Operation::kCrop, true, false},
                      KillCase{"SaveReplacingNamed", Operation::kSave, true, true},
                      KillCase{"CropNewNamed", Operation::kCrop, false, true}),
    [](const ::testing::TestParamInfo<KillCase>& param) { return std::string(param.param.what); });

// vfat has no unnamed files: the system itself sends the write to the named temporary.
TEST(NamedTemporary, ServesWhereTheFileSystemHasNoUnnamedFiles) {
    TempDir dir;
    const std::string image = dir.File("vfat.img");
    const fs::path folder = dir.Path() / "mnt";
    fs::create_directories(folder);
    const std::string make = "truncate -s 4M '" + image + "' && mkfs.vfat '" + image +
                             "' > /dev/null 2>&1 && mount -o loop -t vfat '" + image + "' '" +
                             folder.string() + "' 2> /dev/null";
    if (::geteuid() != 0 || std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "cannot loop-mount a vfat image here (needs root, dosfstools and the "
                        "kernel's vfat)";
    }
    BitmapImage picture;
    Paint(picture, 24, 40, 30);
    const std::string out = (folder / "out.bmp").string();
    WriteBytes(out, Bytes(10, 'o'));
    Plan plan;
    HookFileStepsForTesting(&Step, &plan);
    const bool saved = picture.SaveToFile(out.c_str());
    HookFileStepsForTesting(nullptr, nullptr);
    const std::vector<std::string> names = Listing(folder);
    BitmapImage back;
    const bool loaded = back.LoadFromFile(out.c_str());
    std::system(("umount '" + folder.string() + "'").c_str());
    EXPECT_TRUE(saved && loaded);
    EXPECT_EQ(Pixels(back), Pixels(picture));
    EXPECT_EQ(names, std::vector<std::string>{"out.bmp"});
    EXPECT_NE(std::find(plan.seen.begin(), plan.seen.end(), FileStep::kTemporary), plan.seen.end());
}

}  // namespace
}  // namespace zoro
