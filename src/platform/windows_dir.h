#pragma once

// The Windows directory: the per-user folder that holds BRIMLET.INI and serves as the
// fallback for the list-file and extract-to folders.

#include <QString>

namespace brimlet::platform {

// $XDG_CONFIG_HOME/brimlet, created when it is missing; ~/.config/brimlet (the home folder
// of drives::HomeDirectory) when the variable is unset, not absolute, or the folder cannot
// be made there. Empty when there is no home folder either.
QString WindowsDirectoryNative();

// The same folder in DOS form ("C:\.config\brimlet"); empty when no drive holds it.
QString GetWindowsDirectory();

}  // namespace brimlet::platform
