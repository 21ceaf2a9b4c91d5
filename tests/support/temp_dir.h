// A scratch folder per test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zoro {

// Who may reach a scratch folder. The tests' own folder may lie in a clone that other users
// cannot enter (a home folder of mode 0700), so a test whose child runs as another user
// keeps that child's files under the system's temporary folder, open to everyone.
enum class Reach { kOwner, kEveryone };

class TempDir {
  public:
    explicit TempDir(Reach reach = Reach::kOwner) {
        const char* root = std::getenv("ZORO_TEST_TMP");
        std::filesystem::path base = root != nullptr && reach == Reach::kOwner
                                         ? std::filesystem::path(root)
                                         : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "zoro-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
        if (reach == Reach::kEveryone) {
            namespace fs = std::filesystem;
            fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A path as the module takes it, in UTF-16.
inline std::u16string Wide(const std::string& path) {
    return std::filesystem::path(path).u16string();
}

// Names in the folder, for checking that nothing was left behind.
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

}  // namespace zoro
