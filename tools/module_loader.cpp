#include "tools/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace zoro {

namespace {

// The places bmptool's run path names, relative to the running program: its own folder
// and the library folder of its prefix. Empty when the system does not say where the
// program is.
std::vector<std::string> RunPathPlaces() {
    std::vector<char> name(4096);
    const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= name.size()) {
        return {};
    }
    const std::filesystem::path folder =
        std::filesystem::path(std::string(name.data(), static_cast<std::size_t>(length)))
            .parent_path();
    return {(folder / ZORO_MODULE_FILE_NAME).string(),
            (folder / ZORO_INSTALLED_MODULE_FOLDER / ZORO_MODULE_FILE_NAME).string()};
}

// By its file name alone the module is looked for as the system looks for libraries,
// which includes bmptool's run path. Sanitizer runtimes intercept dlopen and search
// their own run path instead, so the run path's places are then tried by name.
void* OpenByName(std::string& reason) {
    void* module = ::dlopen(ZORO_MODULE_FILE_NAME, RTLD_NOW | RTLD_LOCAL);
    const char* error = module == nullptr ? ::dlerror() : nullptr;
    reason = error != nullptr ? error : ZORO_MODULE_FILE_NAME;
    for (const std::string& place : RunPathPlaces()) {
        if (module == nullptr && ::access(place.c_str(), F_OK) == 0) {
            module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    return module;
}

}  // namespace

CropFunction LoadCropFunction(const std::string& modulePath, std::string& error) {
    std::string chosen = modulePath;
    void* module = nullptr;
    std::string reason;
    if (modulePath.empty()) {
        chosen = ZORO_MODULE_FILE_NAME;
        module = OpenByName(reason);
    } else {
        if (chosen.find('/') == std::string::npos) {
            chosen = "./" + chosen;  // a named file, not a search
        }
        module = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
        const char* failure = module == nullptr ? ::dlerror() : nullptr;
        reason = failure != nullptr ? failure : chosen;
    }
    if (module == nullptr) {
        error = "cannot load the module: " + reason +
                (modulePath.empty() ? "; name it with --module PATH" : "");
        return nullptr;
    }
    void* symbol = ::dlsym(module, "BMPCrop");
    if (symbol == nullptr) {
        error = "the module " + chosen + " has no BMPCrop";
        return nullptr;
    }
    return reinterpret_cast<CropFunction>(symbol);
}

}  // namespace zoro
