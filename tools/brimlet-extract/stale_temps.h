#pragma once

// Hidden temporary files (".brimlet-extract-PID-N.tmp") that a run leaves behind where it was
// killed on a file system without nameless files: a later run into the folder removes those
// whose process is gone.

#include <sys/types.h>
#include <string_view>

namespace brimlet::tool {

// The pid in a temporary file name of this tool, or 0 when `name` is not one.
pid_t temporaryNamePid(std::string_view name);

// Removes from the open folder `dirFd` the temporary files of processes that are gone:
// regular files only, links never followed, files of a live process (of any user) kept.
void removeStaleTemporaries(int dirFd);

}  // namespace brimlet::tool
