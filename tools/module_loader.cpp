#include "tools/module_loader.h"

#include <dlfcn.h>

namespace zoro {

CropFunction LoadCropFunction(const std::string& modulePath, std::string& error) {
    // By its file name alone the module is looked for as the system looks for libraries,
    // which includes bmptool's run path: its own folder in the build tree, the library
    // folder beside it once installed.
    std::string chosen = modulePath.empty() ? std::string(ZORO_MODULE_FILE_NAME) : modulePath;
    if (!modulePath.empty() && chosen.find('/') == std::string::npos) {
        chosen = "./" + chosen;  // a named file, not a search
    }
    void* module = ::dlopen(chosen.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        error = "cannot load the module: " + std::string(reason != nullptr ? reason : chosen) +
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
