#pragma once

// The Windows directory: the per-user folder that holds BRIMLET.INI and serves as the
// fallback for the list-file and extract-to folders.

#include <QString>

namespace brimlet::platform {

// $XDG_CONFIG_HOME/brimlet (~/.config/brimlet when the variable is unset or not absolute),
// created when it is missing.
QString WindowsDirectoryNative();

// The same folder in DOS form ("C:\.config\brimlet"); empty when no drive holds it.
QString GetWindowsDirectory();

}  // namespace brimlet::platform
