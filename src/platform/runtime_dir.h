#pragma once

// The user's private folder for the single-instance socket and its lock file: a folder that
// no other user can put a file into, so that no one can take the socket's name first.

#include <QString>

namespace brimlet::platform {

// $XDG_RUNTIME_DIR when it is set, absolute, and a directory (not a symbolic link) that the
// user owns with mode 0700. Otherwise the folder "run" in the Windows directory: made with
// mode 0700 when it is missing, and used only when it is such a directory too (the mode of
// one the user owns is set back to 0700). Empty when neither can be had.
QString PrivateRuntimeDirectory();

}  // namespace brimlet::platform
