/*
 * Runs 'crop' by one of three paths, chosen in RunCrop after the reading, --reduce, --edges and
 * argument checks. --regions reads a job list and cuts every rectangle in one pass. --module, or a
 * contract reading without --reduce, --alpha or --edges, calls the module's crop function.
 * Anything else becomes a single job for the library's region run. ServeJobs gives all jobs the
 * same reduction, alpha and edge settings before the run. The module returns no status, so
 * CropByModule compares the destination's stamp before and after the call and checks the file it
 * finds; ReportNothingWritten explains a missing write.
 */
#include <cstdio>
#include <string>

#include "image/bitmap_image.h"
#include "tools/commands.h"
#include "tools/cut_sources.h"
#include "tools/destination_checks.h"
#include "tools/module_loader.h"
#include "tools/region_list.h"
#include "tools/region_runs.h"
#include "tools/source_checks.h"
#include "tools/utf16.h"

namespace zoro {

namespace {

constexpr std::string_view kName = "crop";

int ReportNothingWritten(const std::string& destination, std::int32_t width, std::int32_t height,
                         std::int32_t outputWidth, std::int32_t outputHeight) {
    // Multiplied in 64 bits so a rectangle such as 100000 x 100000 does not overflow int32 before
    // the comparison; the message names the asked width and height, while the check uses the
    // output's.
    if (std::int64_t{outputWidth} * outputHeight > kMaxPixelCount) {
        return ReportFailure(kName, "the rectangle of " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels is more than the " +
                                        std::to_string(kMaxPixelCount) +
                                        " pixels an image may hold; nothing was written");
    }
    // The module reports nothing; a write of the output's size, made as the module's writer
    // makes it and then let go, meets the same refusal.
    const auto bytes = static_cast<std::uint64_t>(LeastFileBytes(outputWidth, outputHeight, 24));
    const WriteError error = TryWriting(destination.c_str(), bytes);
    // A device keeps no times to show that it was written; what takes the trial write took
    // the crop.
    if (error.number == 0 && StampOf(destination).exists && !StampOf(destination).regular) {
        return kExitSuccess;
    }
    // Otherwise the trial write's error explains the missing file.
    return ReportFailure(kName, ReasonNotWritten(destination, error));
}

// The rectangles of `jobs` in one pass, each reduced by `factor`.
int ServeJobs(const ParsedArguments& arguments, Reading reading, std::vector<RegionJob>& jobs,
              std::int32_t factor, EdgeRule edges) {
    for (RegionJob& job : jobs) {
        // Every job gets the same factor, alpha flag and edge rule, and its destination is
        // resolved before the run is prepared.
        job.request.reduction.factor = factor;
        job.request.fileAlpha = arguments.Has(kAlphaOption.name);
        job.request.edges = edges;
        job.destination = DestinationPath(job.destination);
    }
    SourceHeaders headers;
    RegionRun run;
    // ServeJobs adds no message of its own here; it only returns 1.
    if (!PrepareRegionRun(kName, arguments, reading, headers, run)) {
        return kExitFailure;
    }
    if (arguments.verbose) {
        SayHowTheSourceWasRead(headers);
    }
    // SOURCE is positionals[0], the only positional the regions form allows and the first of the
    // single crop's six.
    return ServeRegions(kName, arguments.positionals[0], jobs, run);
}

// crop SOURCE --regions FILE: every line's rectangle in one pass.
int RunCropRegions(const ParsedArguments& arguments, Reading reading, std::int32_t factor,
                   EdgeRule edges) {
    std::vector<RegionJob> jobs;
    std::string error;
    const int status = ReadRegionList(arguments.Value("--regions"), jobs, error);
    if (status != kExitSuccess) {
        // The list reader returns an exit status: 2 becomes a usage error with the --help hint,
        // and any other failure becomes a plain failure line.
        return status == kExitUsage ? ReportUsageError(kName, error) : ReportFailure(kName, error);
    }
    return ServeJobs(arguments, reading, jobs, factor, edges);
}

// crop --module, or --reading contract: the crop the module makes, loaded as a host loads
// it, judged by the file it leaves.
int CropByModule(const ParsedArguments& arguments, const std::string& destination,
                 const std::int32_t (&rectangle)[4]) {
    std::string error;
    const bool module = arguments.Has("--module");
    // An empty path when --module is absent, that is, when the contract reading alone led here.
    const CropFunction crop = LoadCropFunction(module ? arguments.Value("--module") : "", error);
    if (crop == nullptr) {
        return ReportFailure(kName, error);
    }
    const std::string& source = arguments.positionals[0];
    const SourceHeaders headers = ReadSourceHeaders(source);
    // Refusal by the contract reading and the cut-source check both come before the call, so a
    // refused SOURCE never reaches the module.
    const std::string reason = ReasonSourceRefused(source, headers, Reading::kContract);
    if (!reason.empty()) {
        return ReportFailure(kName, reason + "; nothing was written");
    }
    if (!AcceptCutSource(kName, arguments, source, headers, Reading::kContract)) {
        return kExitFailure;
    }
    // Same order as the array RunCrop builds: width, height, left, top.
    const auto [width, height, left, top] = rectangle;
    // Taken before the call, as the destination's stamp is the only sign that the module wrote.
    const FileStamp before = StampOf(destination);
    crop(Utf16FromArgument(source).c_str(), Utf16FromArgument(destination).c_str(), width, height,
         left, top);
    // A width or height below 1 is expected to give a 1 x 1 file; e.g. 0 x 5 is checked as 1 x 1.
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
    RegionRequest asked;
    asked.width = width;
    asked.height = height;
    asked.left = left;
    asked.top = top;
    const SourceJudgement& judged = headers.byContract;
    // A surprise is measured against the contract reading's picture size and only warned of; the
    // exit status stays 0.
    const std::string surprise = Surprise(asked, judged.Width(), judged.Height());
    if (!surprise.empty()) {
        ReportWarning(kName, Quoted(destination) + ": " + surprise);
    }
    if (arguments.verbose) {
        SayHowTheSourceWasRead(headers);
        std::fprintf(SayingStream(), "wrote %s: %d x %d pixels at 24 bits per pixel\n",
                     Quoted(destination).c_str(), outputWidth, outputHeight);
    }
    return kExitSuccess;
}

int RunCrop(const ParsedArguments& arguments) {
    Reading reading = Reading::kFull;
    std::int32_t factor = 1;
    if (!ReadingArgument(kName, arguments, reading) || !ReduceArgument(kName, arguments, factor)) {
        return kExitUsage;
    }
    EdgeRule edges = EdgeRule::kRepeat;
    if (!EdgesArgument(kName, arguments, edges)) {
        return kExitUsage;
    }
    // Presence alone counts, so --edges sends the crop to the library even when it names the
    // default rule.
    const bool reduced = arguments.Has(kReduceOption.name) || arguments.Has(kAlphaOption.name) ||
                         arguments.Has(kEdgesOption.name);
    if (reduced && arguments.Has("--module")) {
        return ReportUsageError(
            kName, "--reduce, --alpha and --edges are the library's, not the module's");
    }
    const std::size_t count = arguments.positionals.size();
    // Checked before the count, since the regions form takes SOURCE alone while the plain form
    // needs six; the table's range of 1 to 6 lets both reach here.
    if (arguments.Has("--regions")) {
        if (arguments.Has("--module")) {
            return ReportUsageError(kName, "--regions crops in one pass without the module");
        }
        if (count != 1) {
            return ReportUsageError(kName, "with --regions, expected SOURCE alone, got " +
                                               std::to_string(count) + " arguments");
        }
        return RunCropRegions(arguments, reading, factor, edges);
    }
    // E.g. five positionals give 'got 5 arguments'.
    if (count != 6) {
        return ReportUsageError(kName, "expected SOURCE DESTINATION WIDTH HEIGHT LEFT TOP, got " +
                                           std::to_string(count) +
                                           (count == 1 ? " argument" : " arguments"));
    }
    const std::string& destination = arguments.positionals[1];
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    // Stops at the first bad number, which has already reported its own usage error.
    if (!WholeNumberArgument(kName, "WIDTH", arguments.positionals[2], width) ||
        !WholeNumberArgument(kName, "HEIGHT", arguments.positionals[3], height) ||
        !WholeNumberArgument(kName, "LEFT", arguments.positionals[4], left) ||
        !WholeNumberArgument(kName, "TOP", arguments.positionals[5], top)) {
        return kExitUsage;
    }
    const bool module = arguments.Has("--module");
    // Only an explicit '--reading full' conflicts; without --reading, the default full reading
    // gives way to --module.
    if (module && arguments.Has(kReadingOption.name) && reading == Reading::kFull) {
        return ReportUsageError(kName, "--module crops by the contract's reading, not the full");
    }
    const std::int32_t rectangle[4] = {width, height, left, top};
    // A contract reading with --reduce, --alpha or --edges goes to the library's run instead,
    // still with the contract reading.
    if (module || (reading == Reading::kContract && !reduced)) {
        return CropByModule(arguments, DestinationPath(destination), rectangle);
    }
    // The destination stays raw here because ServeJobs resolves it, while the module path has it
    // resolved above.
    std::vector<RegionJob> jobs(1);
    jobs[0].request.width = width;
    jobs[0].request.height = height;
    jobs[0].request.left = left;
    jobs[0].request.top = top;
    jobs[0].destination = destination;
    return ServeJobs(arguments, reading, jobs, factor, edges);
}

}  // namespace

const Command& CropCommand() {
    // The count range of 1 to 6 covers both synopsis forms; RunCrop checks the exact shape, and
    // RunCommand adds --reading rather than this list naming it.
    static const Command command{
        kName,
        "SOURCE DESTINATION WIDTH HEIGHT LEFT TOP | SOURCE --regions FILE",
        "[--module PATH] [--edges RULE] [--reduce N] [--alpha] [--fail-on-cut] [--quiet] [-v]",
        "Stores the WIDTH x HEIGHT rectangle of SOURCE whose top-left corner is column LEFT,\n"
        "row TOP (row 0 is the top row) as a 24-bit BMP file at DESTINATION ('-': standard\n"
        "output). Parts of the rectangle outside the picture repeat its nearest edge pixel\n"
        "unless --edges says otherwise, and a WIDTH or HEIGHT below 1 gives a 1 x 1 white\n"
        "file; both are warned of. SOURCE must be a regular file; nothing is written when it\n"
        "cannot be read or the library does not read files of its kind.\n"
        "\n"
        "With '--reading contract' the crop is done by the module libZororazORADode, loaded\n"
        "as a host application loads it, through bmptool's run path: beside bmptool in the\n"
        "build tree, in the library folder of its prefix once installed. The full reading's\n"
        "crop is the library's own.\n"
        "\n"
        "With --regions, every rectangle that FILE lists ('-': standard input) is cut in one\n"
        "pass over SOURCE: each line is 'WIDTH HEIGHT LEFT TOP DESTINATION', DESTINATION the\n"
        "rest of the line, and each gets what the single crop writes; blank lines and lines\n"
        "starting with '#' are skipped. The exit status is 1 if any of them fails. FILE must\n"
        "be a regular file or a pipe with lines of at most 4096 bytes, and no two lines may\n"
        "write the same file.\n"
        "\n"
        "With --reduce N each rectangle is stored at 1/N of its size, every pixel the mean of\n"
        "N x N of its pixels, in the same one pass; 'crop big.bmp small.bmp 8000 6000 0 0\n"
        "--reduce 8' stores 1000 x 750 pixels.\n"
        "\n"
        "  --module PATH  load the module from PATH; implies '--reading contract'\n"
        "  --regions FILE cut the rectangles FILE lists, in one pass\n" +
            std::string(kEdgesHelp) + std::string(kFailOnCutHelp) +
            "  --quiet        no progress bar (drawn on a terminal for work over a second)\n"
            "  -v, --verbose  say what was written, and where the two readings give other "
            "colours\n" +
            std::string(kReduceHelp) + std::string(kAlphaHelp),
        {{"--module", true},
         {"--regions", true},
         {"--quiet", false},
         kReduceOption,
         kAlphaOption,
         kEdgesOption,
         kFailOnCutOption},
        1,
        6,
        RunCrop};
    return command;
}

}  // namespace zoro
