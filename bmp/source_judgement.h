// One judgement of a source file, which every caller makes the same way: whether it can be
// opened, is a BMP file, is taken by a reading (and if not, why), holds every byte of its
// pixel data, and the picture's size under that reading. The C library turns the verdict
// into its statuses and bmptool into its exit codes; the words for each come from
// DescribeJudgement alone.
#pragma once

#include <cstdint>
#include <string>

#include "bmp/file_preamble.h"
#include "platform/platform.h"

namespace zoro {

enum class SourceVerdict {
    kTaken,        // the reading takes it
    kCutShort,     // taken, but an uncompressed file ends before its pixel data does
    kNoPath,       // null or empty
    kNoSuchFile,   // it, or a folder on its path, does not exist
    kCannotRead,   // it exists but cannot be opened for reading: a folder, no access
    kNotBmp,       // it does not begin with "BM"
    kHeadersCut,   // it ends inside its headers
    kUnsupported,  // a variant the reading does not take
};

struct SourceJudgement {
    SourceVerdict verdict = SourceVerdict::kNoPath;
    int error = 0;             // kNoSuchFile and kCannotRead: the system's error number
    Preamble preamble;         // as the reading read it
    std::int64_t length = -1;  // the file's bytes; -1 where the stream cannot tell (a pipe)

    bool Taken() const {
        return verdict == SourceVerdict::kTaken || verdict == SourceVerdict::kCutShort;
    }
    // The picture's size under the reading: the format's where it is taken, else what the
    // header says (the height positive, whichever way the rows are stored); 0 without one.
    std::int32_t Width() const;
    std::int32_t Height() const;
};

// A path or an argument as the words name it, between single quotes.
std::string Quoted(const std::string& text);

// Why the reading does not take the file, in words that do not name it, e.g. "RLE8
// compression is not supported": for kUnsupported and kHeadersCut; empty for the others.
std::string RefusalOf(const SourceJudgement& judgement, Reading reading);

// Why the judgement is not kTaken, in words that stand alone and name `path`, e.g.
// "cannot read 'in.bmp': No such file or directory"; empty for kTaken.
std::string DescribeJudgement(const SourceJudgement& judgement, const char* path, Reading reading);

// The same reason in words that do not name the file, e.g. "the file ends before its pixel
// data does: 10 of 40 bytes", for a place that names it after them.
std::string UnnamedReason(const SourceJudgement& judgement, Reading reading);

// A source opened and judged once: the stream stays open for the passes over its rows.
class JudgedSource {
  public:
    JudgedSource(const char* path, Reading reading) noexcept;

    const SourceJudgement& Judgement() const { return judgement_; }
    // The reading's decoder takes the headers (the contract's reading also takes an OS/2
    // 1.x header as the first 40 bytes of a larger one, which the verdict refuses).
    bool Readable() const {
        return stream_ != nullptr && judgement_.preamble.outcome == PreambleOutcome::kAccepted;
    }
    const BitmapFormat& Format() const { return judgement_.preamble.format; }
    Stream* Get() const { return stream_.get(); }

    // The same file judged by another reading, its headers read again. A source that
    // cannot go back (a pipe) cannot be: kCannotRead.
    SourceJudgement Rejudge(Reading reading) noexcept;

    // Stands the stream at the first stored row: past the gap the first time, by seeking
    // after that. False where it cannot go back (a pipe read once already).
    bool ToRows() noexcept;

    // Lets go of the file, so that a destination that is the source can replace it.
    void Release() noexcept { stream_.reset(); }

  private:
    SourceJudgement judgement_;
    OwnedStream stream_;
    bool fresh_ = true;
};

}  // namespace zoro
