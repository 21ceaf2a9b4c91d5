// bmptool's manual page, made from the help its commands print.
#pragma once

#include <string>

namespace zoro {

// The page in roff (man(7)): the synopsis, the general help, each command's help with its
// options as tagged paragraphs, the exit status and the environment.
std::string ManualPage();

}  // namespace zoro
