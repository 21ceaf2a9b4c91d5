/*
 * Implements the rescale command. RunRescale checks MODE and VALUE from the positionals, reads
 * --reading, loads the whole source under that reading, resamples it in place with RescaleImage
 * and stores the result at DESTINATION. Every usage error is found before the source is opened, so
 * a bad MODE or VALUE never costs a load. RescaleCommand holds the command's table entry: its
 * usage, help text and accepted options.
 */
#include <string>

#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "utilities/rescale.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "rescale";

int RunRescale(const ParsedArguments& arguments) {
    const std::string& modeText = arguments.positionals[2];
    // A MODE of any length but one becomes '\0', which the check below refuses, so "pw" or an
    // empty MODE is an error rather than its first letter; a single letter is upper-cased, so "w"
    // means W.
    const char mode = modeText.size() == 1 ? UpperCase(modeText[0]) : '\0';
    if (mode != 'P' && mode != 'W' && mode != 'H' && mode != 'F') {
        return ReportUsageError(kName,
                                "MODE must be one of P, W, H and F, not " + Quoted(modeText));
    }
    std::int32_t value = 0;
    if (!WholeNumberArgument(kName, "VALUE", arguments.positionals[3], value)) {
        return kExitUsage;
    }
    // Nothing is left of a picture at 0 percent or 0 pixels wide.
    if (value < 1) {
        // The unit in the message follows the mode: P speaks of percent, and W, H and F of pixels.
        return ReportUsageError(kName, "VALUE must be 1 or more, not " +
                                           Quoted(arguments.positionals[3]) +
                                           (mode == 'P' ? " percent" : " pixels"));
    }

    Reading reading = Reading::kFull;
    if (!ReadingArgument(kName, arguments, reading)) {
        return kExitUsage;
    }
    BitmapImage image;
    if (!LoadSource(kName, arguments, image, reading)) {
        return kExitFailure;
    }
    // When RescaleImage returns false, the run stops here and StoreDestination is never reached,
    // so DESTINATION is left untouched.
    if (!RescaleImage(image, mode, value)) {
        return ReportFailure(kName,
                             "the size that " + modeText + " " + std::to_string(value) +
                                 " gives is more than an image may hold; nothing was written");
    }
    return StoreDestination(kName, image, arguments.positionals[1], arguments.verbose);
}

}  // namespace

const Command& RescaleCommand() {
    // A function-local static: the Command is built on the first call, and the same reference is
    // returned on every later call.
    static const Command command{
        kName,
        "SOURCE DESTINATION MODE VALUE",
        "[--fail-on-cut] [-v]",
        "Resamples SOURCE bilinearly to a new size and stores it at DESTINATION with 24 bits\n"
        "per pixel. MODE, in either case, says what VALUE is:\n"
        "\n"
        "  P  a percentage of both sides\n"
        "  W  the new width; the height follows in proportion\n"
        "  H  the new height; the width follows in proportion\n"
        "  F  the new length of the longer side (the height of a square)\n"
        "\n"
        "VALUE must be 1 or more. A side that would be below 1 becomes 1.\n"
        "\n" +
            std::string(kFailOnCutHelp) + "  -v, --verbose  say what was written\n",
        {kFailOnCutOption},
        4,
        4,
        RunRescale};
    return command;
}

}  // namespace zoro
