#include <cstdio>
#include <string>

#include "image/bitmap_image.h"
#include "regions/crop_bitmap.h"
#include "tools/commands.h"
#include "tools/destination_checks.h"
#include "tools/module_loader.h"
#include "tools/region_runs.h"
#include "tools/source_checks.h"
#include "tools/utf16.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "crop";

// Reads the source's headers; on a source the crop would only turn into a white
// rectangle, reports why and returns false.
bool CheckSource(const std::string& path, SourceHeaders& source, Reading reading) {
    source = ReadSourceHeaders(path);
    // The crop does not hold its source, so the pixel limit is not the source's.
    const std::string reason = ReasonSourceRefused(path, source, reading);
    if (!reason.empty()) {
        ReportFailure(kName, reason + "; nothing was written");
    }
    return reason.empty();
}

int ReportNothingWritten(const std::string& destination, std::int32_t width, std::int32_t height,
                         std::int32_t outputWidth, std::int32_t outputHeight) {
    if (std::int64_t{outputWidth} * outputHeight > kMaxPixelCount) {
        return ReportFailure(kName, "the rectangle of " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels is more than the " +
                                        std::to_string(kMaxPixelCount) +
                                        " pixels an image may hold; nothing was written");
    }
    // The module reports nothing; a write of the output's size, made as the module's writer
    // makes it and then let go, meets the same refusal.
    const auto bytes = static_cast<std::uint64_t>(LeastFileBytes(outputWidth, outputHeight, 24));
    return ReportFailure(kName,
                         ReasonNotWritten(destination, TryWriting(destination.c_str(), bytes)));
}

void SayWhatWasWritten(const std::string& source, const SourceHeaders& headers, Reading reading,
                       const std::string& destination, std::int32_t outputWidth,
                       std::int32_t outputHeight, bool empty) {
    SayHowTheSourceWasRead(source, headers, reading);
    std::printf("wrote %s: %d x %d pixels at 24 bits per pixel%s\n", Quoted(destination).c_str(),
                outputWidth, outputHeight,
                empty ? "; WIDTH or HEIGHT is below 1, so it holds one white pixel" : "");
}

// The library's crop in the module's shape, so that both are called alike.
std::int32_t CropByFullReading(const BMPCropChar* source, const BMPCropChar* destination,
                               std::int32_t width, std::int32_t height, std::int32_t left,
                               std::int32_t top) {
    CropBitmapFile(source, destination, width, height, left, top, Reading::kFull);
    return 0;
}

// The rectangles of `jobs` in one pass, each reduced by `factor`.
int ServeJobs(const ParsedArguments& arguments, Reading reading, std::vector<RegionJob>& jobs,
              std::int32_t factor) {
    const std::string& source = arguments.positionals[0];
    for (RegionJob& job : jobs) {
        job.request.reduction.factor = factor;
        job.request.fileAlpha = arguments.Has(kAlphaOption.name);
    }
    SourceHeaders headers;
    if (!CheckSource(source, headers, reading)) {
        return kExitFailure;
    }
    // A rectangle below 1 x 1 gives what the crop gives it, one white pixel, and needs no
    // source.
    std::vector<RegionJob> real;
    for (const RegionJob& job : jobs) {
        if (job.request.width >= 1 && job.request.height >= 1) {
            real.push_back(job);
        } else {
            CropBitmapFile(nullptr, Utf16FromArgument(job.destination).c_str(), 0, 0, 0, 0);
        }
    }
    return ServeRegions(kName, source, real, reading, arguments.Has("--quiet"), arguments.verbose);
}

// crop SOURCE --regions FILE: every line's rectangle in one pass.
int RunCropRegions(const ParsedArguments& arguments, Reading reading, std::int32_t factor) {
    std::vector<RegionJob> jobs;
    std::string error;
    if (!ReadRegionList(arguments.Value("--regions"), jobs, error)) {
        return ReportUsageError(kName, error);
    }
    return ServeJobs(arguments, reading, jobs, factor);
}

int RunCrop(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    std::int32_t factor = 1;
    if (!ReadingArgument(kName, arguments, reading) || !ReduceArgument(kName, arguments, factor)) {
        return kExitUsage;
    }
    const bool reduced = arguments.Has(kReduceOption.name) || arguments.Has(kAlphaOption.name);
    if (reduced && arguments.Has("--module")) {
        return ReportUsageError(kName, "--reduce and --alpha are the library's, not the module's");
    }
    const std::size_t count = arguments.positionals.size();
    if (arguments.Has("--regions")) {
        if (arguments.Has("--module")) {
            return ReportUsageError(kName, "--regions crops in one pass without the module");
        }
        if (count != 1) {
            return ReportUsageError(kName, "with --regions, expected SOURCE alone, got " +
                                               std::to_string(count) + " arguments");
        }
        return RunCropRegions(arguments, reading, factor);
    }
    if (count != 6) {
        return ReportUsageError(kName, "expected SOURCE DESTINATION WIDTH HEIGHT LEFT TOP, got " +
                                           std::to_string(count) +
                                           (count == 1 ? " argument" : " arguments"));
    }
    const std::string& source = arguments.positionals[0];
    const std::string& destination = arguments.positionals[1];
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    if (!WholeNumberArgument(kName, "WIDTH", arguments.positionals[2], width) ||
        !WholeNumberArgument(kName, "HEIGHT", arguments.positionals[3], height) ||
        !WholeNumberArgument(kName, "LEFT", arguments.positionals[4], left) ||
        !WholeNumberArgument(kName, "TOP", arguments.positionals[5], top)) {
        return kExitUsage;
    }
    if (reduced) {
        std::vector<RegionJob> jobs(1);
        jobs[0].request.width = width;
        jobs[0].request.height = height;
        jobs[0].request.left = left;
        jobs[0].request.top = top;
        jobs[0].destination = destination;
        return ServeJobs(arguments, reading, jobs, factor);
    }
    const bool module = arguments.Has("--module");
    if (module && arguments.Has(kReadingOption.name) && reading == Reading::kFull) {
        return ReportUsageError(kName, "--module crops by the contract's reading, not the full");
    }
    reading = module ? Reading::kContract : reading;
    std::string error;
    // The contract's reading is the module's, reached as a host reaches it; the full one is
    // the library's own.
    const CropFunction crop =
        reading == Reading::kFull
            ? CropByFullReading
            : LoadCropFunction(module ? arguments.Value("--module") : "", error);
    if (crop == nullptr) {
        return ReportFailure(kName, error);
    }
    SourceHeaders headers;
    if (!CheckSource(source, headers, reading)) {
        return kExitFailure;
    }

    const FileStamp before = StampOf(destination);
    crop(Utf16FromArgument(source).c_str(), Utf16FromArgument(destination).c_str(), width, height,
         left, top);

    const bool empty = width < 1 || height < 1;
    const std::int32_t outputWidth = empty ? 1 : width;
    const std::int32_t outputHeight = empty ? 1 : height;
    if (!WrittenSince(before, destination)) {
        return ReportNothingWritten(destination, width, height, outputWidth, outputHeight);
    }
    const std::string wrong = ReasonWrongOutput(destination, outputWidth, outputHeight, 24);
    if (!wrong.empty()) {
        return ReportFailure(kName, wrong);
    }
    if (arguments.verbose) {
        SayWhatWasWritten(source, headers, reading, destination, outputWidth, outputHeight, empty);
    }
    return kExitSuccess;
}

}  // namespace

const Command& CropCommand() {
    static const Command command{
        kName,
        "SOURCE DESTINATION WIDTH HEIGHT LEFT TOP | SOURCE --regions FILE",
        "[--module PATH] [--reduce N] [--alpha] [--quiet] [-v]",
        "Stores the WIDTH x HEIGHT rectangle of SOURCE whose top-left corner is column LEFT,\n"
        "row TOP (row 0 is the top row) as a 24-bit BMP file at DESTINATION. Parts of the\n"
        "rectangle outside the picture repeat its nearest edge pixel, and a WIDTH or HEIGHT\n"
        "below 1 gives a 1 x 1 white file. SOURCE must be a regular file; nothing is written\n"
        "when it cannot be read or the library does not read files of its kind.\n"
        "\n"
        "With '--reading contract' the crop is done by the module libZororazORADode, loaded\n"
        "as a host application loads it, through bmptool's run path: beside bmptool in the\n"
        "build tree, in the library folder of its prefix once installed. The full reading's\n"
        "crop is the library's own.\n"
        "\n"
        "With --regions, every rectangle that FILE lists ('-': standard input) is cut in one\n"
        "pass over SOURCE: each line is 'WIDTH HEIGHT LEFT TOP DESTINATION', DESTINATION the\n"
        "rest of the line, and each gets what the single crop writes; blank lines and lines\n"
        "starting with '#' are skipped. The exit status is 1 if any of them fails.\n"
        "\n"
        "With --reduce N each rectangle is stored at 1/N of its size, every pixel the mean of\n"
        "N x N of its pixels, in the same one pass; 'crop big.bmp small.bmp 8000 6000 0 0\n"
        "--reduce 8' stores 1000 x 750 pixels.\n"
        "\n"
        "  --module PATH  load the module from PATH; implies '--reading contract'\n"
        "  --regions FILE cut the rectangles FILE lists, in one pass\n"
        "  --quiet        no progress bar (drawn on a terminal for work over a second)\n"
        "  -v, --verbose  say what was written, how a SOURCE that ends before its pixel data\n"
        "                 does was read, and where the two readings give other colours\n" +
            std::string(kReduceHelp) + std::string(kAlphaHelp),
        {{"--module", true}, {"--regions", true}, {"--quiet", false}, kReduceOption, kAlphaOption},
        1,
        6,
        RunCrop};
    return command;
}

}  // namespace zoro
