#pragma once

// Every stop box and confirmation the program shows, with its text. The boxes go through
// the message seam (platform/message_seam.h); paths are shown in upper case on lines of
// their own, lines are joined with CR LF.

#include <QString>
#include <QStringList>

class QWidget;

namespace brimlet::helpers {

// A stop box with an OK button.
void ShowStop(QWidget* parent, const QString& text);
// A question with OK and Cancel; true for OK.
bool Confirm(QWidget* parent, const QString& question);

namespace texts {

// Lines joined with CR LF.
QString Lines(const QStringList& lines);

// The checks before a job.
QString InvalidCabinetFolder(const QString& folder);
QString InvalidListFileFolder(const QString& folder);
QString InvalidExtractionFolder(const QString& folder);
QString DirectoryNotFound(const QString& folder);
QString NoCabinetChosen();
QString NoListFileChosen();
QString CabinetNotFound(const QString& cabinetPath);
QString ToolNotFound(const QString& toolPath);
// A path or name that cannot go on a command line as it stands (a line break or a NUL in
// it): `what` is "The path" or "The name"; `text` shows the breaks as <CR>, <LF>, <NUL>.
QString UnusableOnCommandLine(const QString& what, const QString& text, const QString& why);

// Failures of the tool and of the files around it.
QString ListingFailed(const QString& cabinetPath, const QString& errorText);
QString ExtractionFailed(const QString& cabinetPath, const QString& errorText);
// The cabinet no longer holds what the list file says (replaced, or the list file edited).
QString CabinetChanged(const QString& cabinetPath);
// `count` selected rows whose cabinet index names no cabinet of the list; `firstName` is the
// first of them.
QString FilesWithoutCabinet(int count, const QString& firstName);
// "The List File" / "The Directory Listing", the path, and why (e.g. "cannot be read:").
QString FileProblem(const QString& what, const QString& path, const QString& why);
QString ErrorOccurred(const QString& description);
// A list file too large for the memory left, and one with a line far longer than any line
// of a list file (`line` counts from 1, `longest` is the limit in bytes).
QString NotEnoughMemory(qint64 entries, const QString& path);
QString OverlongListFileLine(const QString& path, qint64 line, qint64 longest);

// Confirmations.
QString StartReadingNow();
QString StartExtractionNow();

}  // namespace texts
}  // namespace brimlet::helpers
