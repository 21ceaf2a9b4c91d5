// The smallest C++ host of the module, linked through find_package(ZororazORADode).
//   crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "export/bmp_crop.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: crop SOURCE DESTINATION WIDTH HEIGHT LEFT TOP\n";
        return 2;
    }
    // The module takes UTF-16 paths; std::filesystem converts the command line's UTF-8.
    const std::u16string source = std::filesystem::path(argv[1]).u16string();
    const std::u16string destination = std::filesystem::path(argv[2]).u16string();
    // Always 999: the outcome is the file.
    BMPCrop(source.c_str(), destination.c_str(), std::atoi(argv[3]), std::atoi(argv[4]),
            std::atoi(argv[5]), std::atoi(argv[6]));
    return 0;
}
