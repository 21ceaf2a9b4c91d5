/*
 * Reads a source's headers once and derives from that one SourceHeaders everything the commands
 * say about the file: why a reading refuses it, whether a whole image of its size fits, where the
 * two readings' colours differ, and how many rows a short file holds. ReadSourceHeaders must come
 * first, and the other functions only inspect its result. Each note starts by checking that the
 * reading takes the file, so it speaks only of files that are actually read.
 */
#include "tools/source_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include "bmp/header_checks.h"
#include "bmp/header_probes.h"
#include "bmp/source_judgement.h"
#include "bmp/stored_rows.h"
#include "image/bitmap_image.h"
#include "tools/command_line.h"

namespace zoro {

namespace {

// bmptool reads a source's headers before the library or the module opens it again, so a
// pipe or a device would lose the bytes read here.
bool NotRegular(const std::string& path) {
    struct stat info;
    // A path that stat cannot examine gives false here, so a missing or unreadable file is left to
    // the judgement that follows; directories are also passed on to that judgement.
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

}  // namespace

SourceHeaders ReadSourceHeaders(const std::string& path) {
    SourceHeaders source;
    if (NotRegular(path)) {
        source.problem = Quoted(path) + " is not a regular file";
        return source;
    }
    // The file is judged under the full reading, and the contract's verdict comes from Rejudge on
    // the same JudgedSource rather than from a second one.
    JudgedSource judged(path.c_str(), Reading::kFull);
    source.byFull = judged.Judgement();
    // Taken, cut short and unsupported all leave headers to report on, so only the other verdicts
    // stop here with a problem, and byContract stays unset for them.
    switch (source.byFull.verdict) {
        case SourceVerdict::kTaken:
        case SourceVerdict::kCutShort:
        case SourceVerdict::kUnsupported:
            break;
        default:
            source.problem = DescribeJudgement(source.byFull, path.c_str(), Reading::kFull);
            return source;
    }
    source.byContract = judged.Rejudge(Reading::kContract);
    return source;
}

std::string ReasonNotRead(const SourceHeaders& source, Reading reading) {
    return RefusalOf(reading == Reading::kFull ? source.byFull : source.byContract, reading);
}

std::string ReasonSourceRefused(const std::string& path, const SourceHeaders& source,
                                Reading reading) {
    if (!source.problem.empty()) {
        return source.problem;
    }
    const std::string reason = ReasonNotRead(source, reading);
    // An empty reason is returned as it is, so callers can test the result with empty(); only a
    // real reason gains the quoted path.
    return reason.empty() ? reason : Quoted(path) + ": " + reason;
}

std::string ReasonNotLoaded(const std::string& path, const SourceHeaders& source, Reading reading) {
    const std::string refused = ReasonSourceRefused(path, source, reading);
    const SourceJudgement& judged = reading == Reading::kFull ? source.byFull : source.byContract;
    const std::int64_t width = judged.Width();
    const std::int64_t height = judged.Height();
    // A refusal takes precedence over the size. The product is taken in 64 bits, so 70000 x 70000
    // = 4,900,000,000 is compared without overflow.
    if (!refused.empty() || width * height <= kMaxPixelCount) {
        return refused;
    }
    return Quoted(path) + ": " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are more than the " + std::to_string(kMaxPixelCount) +
           " pixels an image may hold";
}

std::string ReadingsDifferNote(const SourceHeaders& source) {
    const BitmapFormat& format = source.Full().format;
    // Both readings must take the file; otherwise the note would describe a file that one of them
    // does not read.
    if (!ReasonNotRead(source, Reading::kContract).empty() ||
        !ReasonNotRead(source, Reading::kFull).empty()) {
        return {};
    }
    if (format.depth == 16) {
        return "the two readings give other colours: the contract's multiplies each 16-bit "
               "channel by 8, the full reading scales it to 0 to 255";
    }
    // tableEntries is how many colour-table entries the file holds, compared with the count its
    // depth calls for; for example, 100 of 256 at 8 bits gives the note.
    const std::int32_t entries = ExtentOf(source.File(), source.Info()).tableEntries;
    if (IsIndexedDepth(format.depth) && entries < format.TableEntries()) {
        return "the colour table holds " + std::to_string(entries) + " of " +
               std::to_string(format.TableEntries()) +
               " entries: past them the contract's reading gives white, the full reading "
               "grey (i, i, i) for index i";
    }
    return {};
}

ShortSource ShortSourceOf(const SourceHeaders& source, Reading reading) {
    // The rows of a file the reading does not take are not its to count.
    if (!source.problem.empty() || !ReasonNotRead(source, reading).empty()) {
        return {};
    }
    const BitmapFormat& format = source.Full().format;
    StoredRows stored = StoredRowsOf(source.File(), source.Info());
    ShortSource found;
    // At 16 bits the contract's reading decodes every pixel from the last word read.
    found.rest = source.Info().biBitCount == 16 ? "the pixels after its end repeat the last "
                                                  "one it holds (black if it holds none)"
                                                : "the other rows are white";
    // For the full reading, the rows are counted from the full header's own pixel start and row
    // size, which replace what StoredRowsOf found. A run-length coded file, or a preamble the full
    // reading did not accept, gives no count.
    if (reading == Reading::kFull) {
        if (source.Full().outcome != PreambleOutcome::kAccepted || format.runLengths) {
            return {};
        }
        stored = {FullExtentOf(source.File(), source.Full().header).PixelStart(), format.RowBytes(),
                  format.RowBytes(), format.height};
        found.rest = "the other rows are white";
    }
    found.held = RowsHeld(stored, source.Bytes());
    found.rows = stored.rows;
    // A file that holds every row returns a default ShortSource, whose rows of 0 make Cut() false.
    return found.held < found.rows ? found : ShortSource{};
}

std::string ShortSourceNote(const std::string& path, const SourceHeaders& source, Reading reading) {
    const ShortSource cut = ShortSourceOf(source, reading);
    if (!cut.Cut()) {
        return {};
    }
    return Quoted(path) + " ends before its pixel data does: it holds " + std::to_string(cut.held) +
           " of " + std::to_string(cut.rows) + " rows in full; " + cut.rest;
}

}  // namespace zoro
