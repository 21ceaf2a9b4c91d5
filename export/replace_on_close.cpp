// How a finished write stream reaches its destination: by renaming the temporary over it,
// or, where a rename would change what the file is, by copying the temporary over it.
#include "export/system_files.h"

namespace zoro {
namespace os {

namespace {

// Copies the finished temporary over the destination, which keeps the file itself: its
// owner, its permissions and its other names.
bool CopyOver(const WriteTarget& target, unsigned char* buffer, std::size_t size) {
    Handle from = OpenForReading(target.temporary.c_str());
    if (from == kNoHandle) {
        return false;
    }
    bool ok = EmptyFile(target.existing);
    for (long long got = 0; ok && (got = ReadSome(from, buffer, size)) != 0;) {
        ok = got > 0;
        for (long long done = 0; ok && done < got;) {
            const long long put =
                WriteSome(target.existing, buffer + done, static_cast<std::size_t>(got - done));
            ok = put > 0;
            done += put;
        }
    }
    return CloseHandleOf(from) && ok;
}

}  // namespace

bool PutInPlace(const WriteTarget& target, bool finished, unsigned char* buffer, std::size_t size) {
    if (target.existing == kNoHandle) {
        if (finished && Rename(target)) {
            return true;
        }
        RemoveFile(target.temporary);
        return false;
    }
    bool ok = finished && CopyOver(target, buffer, size);
    ok = CloseHandleOf(target.existing) && ok;
    RemoveFile(target.temporary);
    return ok;
}

}  // namespace os
}  // namespace zoro
