// How a finished write stream reaches its destination: by naming the temporary or renaming
// it over the destination, or, where a rename would change what the file is, by copying
// the temporary over it.
#include "platform/system_files.h"

namespace zoro {
namespace os {

namespace {

// Copies the finished temporary over the destination, which keeps the file itself: its
// owner, its permissions and its other names.
bool CopyOver(const WriteTarget& target, unsigned char* buffer, std::size_t size) {
    bool ok = SeekTo(target.handle, 0) && EmptyFile(target.existing);
    for (long long got = 0; ok && (got = ReadSome(target.handle, buffer, size)) != 0;) {
        ok = got > 0;
        for (long long done = 0; ok && done < got;) {
            const long long put =
                WriteSome(target.existing, buffer + done, static_cast<std::size_t>(got - done));
            ok = put > 0;
            done += put;
        }
    }
    return ok;
}

bool CopyOverAndClose(WriteTarget& target, bool finished, unsigned char* buffer, std::size_t size) {
    bool ok = finished && CopyOver(target, buffer, size);
    if (finished && !ok) {
        Fail(target, FileStep::kCopyInPlace);
    }
    if (!CloseHandleOf(target.existing) && ok) {
        Fail(target, FileStep::kCopyInPlace);
        ok = false;
    }
    CloseHandleOf(target.handle);
    if (!target.temporary.empty()) {
        RemoveFile(target.temporary);
    }
    return ok;
}

// Makes one step; on failure records it and returns false.
template <typename Call>
bool Step(WriteTarget& target, FileStep step, Call call) {
    if (call()) {
        return true;
    }
    Fail(target, step);
    return false;
}

}  // namespace

bool PutInPlace(WriteTarget& target, bool finished, unsigned char* buffer, std::size_t size) {
    if (target.existing != kNoHandle) {
        return CopyOverAndClose(target, finished, buffer, size);
    }
    if (target.InPlace()) {
        return Step(target, FileStep::kWrite, [&] { return CloseHandleOf(target.handle); }) &&
               finished;
    }
    // A new file needs no sync: until its name exists there is nothing old to lose.
    bool ok = finished && (!target.replacing ||
                           Step(target, FileStep::kSync, [&] { return SyncFile(target.handle); }));
    if (ok && target.unnamed) {
        ok = Step(target, FileStep::kLink, [&] { return NameUnnamed(target); });
    }
    // An unnamed file linked straight to a new destination is in place before its close.
    const bool linked = ok && target.unnamed && target.temporary.empty();
    ok = Step(target, FileStep::kWrite,
              [&] {
                  return linked ? CloseLinked(target.handle, target.destination)
                                : CloseHandleOf(target.handle);
              }) &&
         ok;
    if (!target.temporary.empty()) {
        ok = ok && Step(target, FileStep::kRename, [&] {
                 return Rename(target.temporary, target.destination, target.replacing);
             });
        if (!ok) {
            RemoveFile(target.temporary);
        }
    }
    // The new file is in place by now; a folder that cannot be synced does not undo that.
    if (ok && target.replacing) {
        SyncFolderOf(target.destination);
    }
    return ok;
}

}  // namespace os
}  // namespace zoro
