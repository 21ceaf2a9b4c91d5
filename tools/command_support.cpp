/*
 * Helpers the subcommands share for turning option values into numbers and readings, and for the
 * load and store steps around their work. Each helper reports its own usage error or failure
 * before returning false or a status, so callers only return kExitUsage or kExitFailure.
 * LoadSource goes through headers, refusal reason, the cut-source check and then the pixel load,
 * stopping at the first that fails. StoreDestination saves and then checks the file left behind
 * against the image's width, height and depth.
 */
#include <cstdio>
#include <string>

#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/destination_checks.h"
#include "tools/source_checks.h"

namespace zoro {

bool WholeNumberArgument(std::string_view command, std::string_view name, const std::string& text,
                         std::int32_t& value) {
    if (ParseWholeNumber(text, value)) {
        return true;
    }
    ReportUsageError(command, std::string(name) + " must be a whole number from " +
                                  std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX) +
                                  ", not " + Quoted(text));
    return false;
}

bool ReadingArgument(std::string_view command, const ParsedArguments& arguments, Reading& reading) {
    // Set before any return, so without --reading the caller gets the full reading.
    reading = Reading::kFull;
    if (!arguments.Has(kReadingOption.name)) {
        return true;
    }
    const std::string& value = arguments.Value(kReadingOption.name);
    if (value == "contract" || value == "full") {
        reading = value == "full" ? Reading::kFull : Reading::kContract;
        return true;
    }
    ReportUsageError(command, "--reading must be 'contract' or 'full', not " + Quoted(value));
    return false;
}

bool ReduceArgument(std::string_view command, const ParsedArguments& arguments,
                    std::int32_t& factor) {
    factor = 1;
    if (!arguments.Has(kReduceOption.name)) {
        return true;
    }
    const std::string& value = arguments.Value(kReduceOption.name);
    if (ParseWholeNumber(value, factor) && factor >= 1) {
        return true;
    }
    ReportUsageError(command, "--reduce must be a whole number from 1, not " + Quoted(value));
    return false;
}

bool ParseSize(const std::string& text, std::int32_t& width, std::int32_t& height) {
    // Example: '640x480' gives 640 and 480; '64' has no 'x', so height copies width; 'x5', '64x'
    // and '64X480' fail.
    const std::size_t x = text.find('x');
    return ParseWholeNumber(text.substr(0, x), width) && width >= 1 &&
           (x == std::string::npos ? (height = width, true)
                                   : ParseWholeNumber(text.substr(x + 1), height) && height >= 1);
}

void SayHowTheSourceWasRead(const SourceHeaders& source) {
    const std::string note = ReadingsDifferNote(source);
    // An empty note means both readings give the same colours, so nothing is said.
    if (!note.empty()) {
        std::fprintf(SayingStream(), "%s\n", note.c_str());
    }
}

std::string BitsPerPixel(std::int32_t depth) {
    return std::to_string(depth) + (depth == 1 ? " bit per pixel" : " bits per pixel");
}

bool LoadSource(std::string_view command, const ParsedArguments& arguments, BitmapImage& image,
                Reading reading) {
    // Relies on the caller's argument count allowing no fewer than one positional.
    const std::string& path = arguments.positionals[0];
    const SourceHeaders source = ReadSourceHeaders(path);
    std::string reason = ReasonNotLoaded(path, source, reading);
    // The cut-source check runs only for a source with no refusal reason and reports on its own,
    // so its refusal returns without a second message.
    if (reason.empty() && !AcceptCutSource(command, arguments, path, source, reading)) {
        return false;
    }
    if (reason.empty() && !image.LoadFromFile(path.c_str(), reading)) {
        reason = "cannot read " + Quoted(path);
    }
    if (!reason.empty()) {
        ReportFailure(command, reason + "; nothing was written");
        return false;
    }
    if (arguments.verbose) {
        SayHowTheSourceWasRead(source);
    }
    return true;
}

int StoreDestination(std::string_view command, BitmapImage& image, const std::string& argument,
                     bool verbose) {
    const std::string path = DestinationPath(argument);
    WriteError error;
    if (!image.SaveToFile(path.c_str(), error)) {
        return ReportFailure(command, ReasonNotWritten(path, error) + "; nothing was written");
    }
    // A successful save is checked again against the file left at `path`; a mismatch of size or
    // depth is reported as a failure.
    const std::string wrong = ReasonWrongOutput(path, image.Width(), image.Height(), image.Depth());
    if (!wrong.empty()) {
        return ReportFailure(command, wrong);
    }
    if (verbose) {
        std::fprintf(SayingStream(), "wrote %s: %d x %d pixels at %s\n", Quoted(path).c_str(),
                     image.Width(), image.Height(), BitsPerPixel(image.Depth()).c_str());
    }
    return kExitSuccess;
}

}  // namespace zoro
