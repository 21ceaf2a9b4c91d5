#include "bmp/source_judgement.h"

#include <algorithm>
#include <cstdlib>

#include "bmp/header_checks.h"
#include "platform/system_reason.h"

namespace zoro {

namespace {

// The contract's reading would take a 12-byte header for the first 40 bytes of a larger
// one, whatever they hold; the header says what it is, so the verdict refuses it.
bool CoreUnderContract(const Preamble& preamble, Reading reading) {
    return reading == Reading::kContract && preamble.header.info.biSize == kCoreHeaderBytes;
}

// Whether an uncompressed file ends before its last stored row does. Where a run-length
// stream ends shows only when it is decoded.
bool EndsBeforeItsRows(const SourceJudgement& judgement) {
    const BitmapFormat& format = judgement.preamble.format;
    if (judgement.length < 0 || format.runLengths) {
        return false;
    }
    const std::uint64_t needed =
        static_cast<std::uint64_t>(format.RowBytes()) * static_cast<std::uint64_t>(format.height);
    return static_cast<std::uint64_t>(judgement.preamble.pixelStart) + needed >
           static_cast<std::uint64_t>(judgement.length);
}

// A file shorter than its file header and the info header its size field names (40 bytes
// at most) ends inside its headers, whatever the bytes it holds say of themselves.
bool EndsInsideHeaders(const SourceJudgement& judgement) {
    const std::uint32_t size = judgement.preamble.header.info.biSize;
    const std::int64_t needed =
        std::int64_t{kFileHeaderBytes} + std::clamp<std::uint32_t>(size, 4, kInfoHeaderBytes);
    return judgement.length >= 0 && judgement.length < needed;
}

SourceVerdict VerdictOf(const SourceJudgement& judgement, Reading reading) {
    const Preamble& preamble = judgement.preamble;
    if (preamble.outcome == PreambleOutcome::kNotBitmap) {
        return SourceVerdict::kNotBmp;
    }
    if (EndsInsideHeaders(judgement)) {
        return SourceVerdict::kHeadersCut;
    }
    if (CoreUnderContract(preamble, reading) || (preamble.outcome == PreambleOutcome::kRejected &&
                                                 preamble.problem != HeaderProblem::kNone)) {
        return SourceVerdict::kUnsupported;
    }
    if (preamble.outcome == PreambleOutcome::kRejected) {
        return SourceVerdict::kHeadersCut;
    }
    return EndsBeforeItsRows(judgement) ? SourceVerdict::kCutShort : SourceVerdict::kTaken;
}

}  // namespace

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::int32_t SourceJudgement::Width() const {
    return preamble.outcome == PreambleOutcome::kAccepted ? preamble.format.width
                                                          : preamble.header.info.biWidth;
}

std::int32_t SourceJudgement::Height() const {
    if (preamble.outcome == PreambleOutcome::kAccepted) {
        return preamble.format.height;
    }
    const std::int64_t height = std::llabs(std::int64_t{preamble.header.info.biHeight});
    return static_cast<std::int32_t>(std::min<std::int64_t>(height, INT32_MAX));
}

std::string RefusalOf(const SourceJudgement& judgement, Reading reading) {
    const Preamble& preamble = judgement.preamble;
    if (judgement.verdict == SourceVerdict::kHeadersCut) {
        return "the file ends inside its headers";
    }
    if (judgement.verdict != SourceVerdict::kUnsupported) {
        return {};
    }
    if (CoreUnderContract(preamble, reading)) {
        return "OS/2 1.x bitmaps (12-byte info header) are not read by the contract's reading";
    }
    return DescribeHeaderProblem(preamble.problem, preamble.header.info, reading).text;
}

namespace {

// How much of its pixel data a file cut short holds, e.g. "10 of 40 bytes".
std::string PixelBytesHeld(const SourceJudgement& judgement) {
    const BitmapFormat& format = judgement.preamble.format;
    const auto start = static_cast<std::uint64_t>(judgement.preamble.pixelStart);
    const auto length = static_cast<std::uint64_t>(judgement.length);
    return std::to_string(length > start ? length - start : 0) + " of " +
           std::to_string(static_cast<std::uint64_t>(format.RowBytes()) *
                          static_cast<std::uint64_t>(format.height)) +
           " bytes";
}

// Why a file cannot be opened or read. No error number: a stream that cannot seek, asked
// for its headers again.
std::string ReadFailure(const SourceJudgement& judgement) {
    return judgement.error != 0 ? SystemReason(judgement.error)
                                : std::string("it cannot be read again from its start");
}

// The words of a judgement that is not kTaken, the file named `subject`.
std::string Described(const SourceJudgement& judgement, const std::string& subject,
                      Reading reading) {
    switch (judgement.verdict) {
        case SourceVerdict::kTaken:
            return {};
        case SourceVerdict::kNoPath:
            return "no source path";
        case SourceVerdict::kNoSuchFile:
        case SourceVerdict::kCannotRead:
            return "cannot read " + subject + ": " + ReadFailure(judgement);
        case SourceVerdict::kNotBmp:
            return subject + " is not a BMP file (it does not begin with \"BM\")";
        case SourceVerdict::kHeadersCut:
            return subject + " is too short for a BMP file" +
                   (judgement.length >= 0 ? " (" + std::to_string(judgement.length) + " bytes)"
                                          : std::string()) +
                   ": it ends inside its headers";
        case SourceVerdict::kUnsupported:
            return subject + ": " + RefusalOf(judgement, reading);
        case SourceVerdict::kCutShort:
            break;
    }
    return subject + " ends before its pixel data does: " + PixelBytesHeld(judgement);
}

}  // namespace

std::string DescribeJudgement(const SourceJudgement& judgement, const char* path, Reading reading) {
    return Described(judgement, path != nullptr ? Quoted(path) : std::string(), reading);
}

std::string UnnamedReason(const SourceJudgement& judgement, Reading reading) {
    return judgement.verdict == SourceVerdict::kUnsupported
               ? RefusalOf(judgement, reading)
               : Described(judgement, "the file", reading);
}

JudgedSource::JudgedSource(const char* path, Reading reading) noexcept {
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    WriteError error;
    stream_ = Open(path, "rb", &error);
    if (stream_ == nullptr) {
        judgement_.verdict =
            MeansNoSuchFile(error.number) ? SourceVerdict::kNoSuchFile : SourceVerdict::kCannotRead;
        judgement_.error = error.number;
        return;
    }
    if (CanSeek(stream_.get())) {
        judgement_.length = static_cast<std::int64_t>(LengthOf(stream_.get()));
    }
    judgement_.preamble = ReadPreamble(stream_.get(), reading);
    judgement_.verdict = VerdictOf(judgement_, reading);
}

SourceJudgement JudgedSource::Rejudge(Reading reading) noexcept {
    SourceJudgement again;
    again.verdict = SourceVerdict::kCannotRead;
    if (stream_ == nullptr || !SeekStream(stream_.get(), 0)) {
        return again;
    }
    fresh_ = false;  // the rows are found again by seeking
    again.length = judgement_.length;
    again.preamble = ReadPreamble(stream_.get(), reading);
    again.verdict = VerdictOf(again, reading);
    return again;
}

bool JudgedSource::ToRows() noexcept {
    if (!Readable()) {
        return false;
    }
    if (fresh_) {
        fresh_ = false;
        // The gap is passed over, not read: it decides nothing.
        SkipBytes(stream_.get(), static_cast<std::uint64_t>(judgement_.preamble.gapBytes));
        return true;
    }
    return SeekStream(stream_.get(), static_cast<std::uint64_t>(judgement_.preamble.pixelStart));
}

}  // namespace zoro
