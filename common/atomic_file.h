// Replacing a file whole: the new text goes to a temporary file beside the
// target, reaches the disk (fsync), and is then renamed over the target. A
// reader, or the board after a power cut, finds the old text or the new one,
// never a file cut short or empty. The temporary file is created fresh (never
// an existing file or a link followed) and is removed again when anything
// fails, and the target then keeps its old text.
#pragma once

#include <sys/types.h>

#include <string>

namespace gw {

// The step at which a replace failed, for callers that report an unopenable
// file apart from one that could not be written.
enum class ReplaceStep {
    kNone,    // replaced
    kCreate,  // the temporary file could not be made (directory missing, not writable)
    kWrite,   // writing, syncing or closing it failed (disk full, ...)
    kRename,  // it could not take the target's place
};

// Replaces the file at `path` (a real path: a board path goes through
// RootPath() first) with `text`; the file gets the permission bits `mode`
// (the umask does not narrow them). True when the new text is in place;
// false with errno telling why (the directory missing or not writable, the
// disk full, ...), the target as it was and, when `failed` is given, the step
// that failed in it.
bool ReplaceFileAtomically(const std::string& path, const std::string& text, mode_t mode = 0644,
                           ReplaceStep* failed = nullptr);

}  // namespace gw
