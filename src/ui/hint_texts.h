#pragma once

// The texts the hint line shows for the controls of the main window. Fixed hints belong to
// one control each; the composed ones depend on the File Type or on what the right mouse
// button does over a directory chooser.

#include <QString>

#include <optional>

namespace brimlet::ui {

QString ExitButtonHint();
QString ExtractButtonHint();
QString ChainedCheckHint();
QString TemporaryCheckHint();
QString ListingConsoleCheckHint();
QString ExtractionConsoleCheckHint();
QString CabinetListHint();
// Both file lists show this one.
QString FileListHint();

// "Show some Info about " + the display name + "...".
QString AboutButtonHint(const QString& displayName);

// File Type 0 (cabinet file) or 1 (list file); any other value has no hint, so the line
// keeps what it shows.
std::optional<QString> ReadButtonHint(int fileType);
std::optional<QString> FileChooserHint(int fileType);

enum class DirectoryChooserKind { Cabinet, ListFile, ExtractTo };

// The chooser's text followed by what the right mouse button opens there: the desktop's
// file manager when the version code is 95, the file-list viewer otherwise.
QString DirectoryChooserHint(DirectoryChooserKind kind, int winVersionCode);

}  // namespace brimlet::ui
