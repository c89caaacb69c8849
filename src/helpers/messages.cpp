/*
 * Builds the wording of the message boxes and shows it through platform::ShowMessage. The
 * functions in texts only return strings; a caller passes the result to ShowStop or Confirm, which
 * add the common title, icon and buttons. Texts of several lines go through Lines, which takes its
 * separator from the process values, so layout depends on that shared CrLf. The folder checks
 * share one layout in invalidFolder, and it is the text functions, not the callers, that put paths
 * in upper case.
 */
#include "helpers/messages.h"

#include "helpers/process_values.h"
#include "platform/dos_text.h"
#include "platform/message_box.h"

namespace brimlet::helpers {

void ShowStop(QWidget* parent, const QString& text) {
    platform::ShowMessage(
        parent, {MessageTitle(), text, platform::MessageIcon::Stop, platform::MessageButtons::Ok});
}

// Only an explicit OK counts as consent; any other answer gives false.
bool Confirm(QWidget* parent, const QString& question) {
    return platform::ShowMessage(parent, {MessageTitle(), question, platform::MessageIcon::Question,
                                          platform::MessageButtons::OkCancel}) ==
           platform::MessageAnswer::Ok;
}

namespace texts {

namespace {

using platform::UpperCase;

// Closing line shared by the messages about a missing destination or directory; the cabinet folder
// has its own advice.
const QString kRemoved = QStringLiteral("Did you Remove that Directory or is it on Disk or CD ?");

// Gives five lines: for "c:\out" they are the description, "C:\OUT", "is Invalid !", a blank line
// and the advice. The empty QString is what makes the blank line.
QString invalidFolder(const QString& what, const QString& folder, const QString& advice) {
    return Lines({what, UpperCase(folder), QStringLiteral("is Invalid !"), QString(), advice});
}

}  // namespace

// The separator goes between entries only, so a single entry comes back unchanged and there is no
// break at the end. CrLf is read at each call, so changing it alters every text built afterwards.
QString Lines(const QStringList& lines) {
    return lines.join(Process().CrLf);
}

QString InvalidCabinetFolder(const QString& folder) {
    return invalidFolder(QStringLiteral("CAB File Drive/Path"), folder,
                         QStringLiteral("Maybe inserting Disk or CD might help..."));
}

QString InvalidListFileFolder(const QString& folder) {
    return invalidFolder(QStringLiteral("Destination Directory for List File"), folder, kRemoved);
}

QString InvalidExtractionFolder(const QString& folder) {
    return invalidFolder(QStringLiteral("Destination Directory for Extraction"), folder, kRemoved);
}

QString DirectoryNotFound(const QString& folder) {
    return Lines({QStringLiteral("Directory not found:"), UpperCase(folder), QString(), kRemoved});
}

QString NoCabinetChosen() {
    return Lines({QStringLiteral("No CAB File selected !"), QString(),
                  QStringLiteral("Please choose a Cabinet File in the file list first.")});
}

QString NoListFileChosen() {
    return Lines({QStringLiteral("No CAB List File selected !"), QString(),
                  QStringLiteral("Please choose a List File in the file list first.")});
}

// A single sentence, so it bypasses Lines, and the path keeps the case it was given in.
QString CabinetNotFound(const QString& cabinetPath) {
    return QStringLiteral("Cabinet ") + cabinetPath + QStringLiteral(" not found !");
}

QString ToolNotFound(const QString& toolPath) {
    return toolPath + QStringLiteral(" not found !");
}

QString UnusableOnCommandLine(const QString& what, const QString& text, const QString& why) {
    return Lines({what, UpperCase(text), QStringLiteral("cannot be used on a command line:"), why});
}

// Only the path is put in upper case; the error text goes last and unaltered, with whatever line
// breaks it holds.
QString ListingFailed(const QString& cabinetPath, const QString& errorText) {
    return Lines({QStringLiteral("Reading Directory of"), UpperCase(cabinetPath),
                  QStringLiteral("failed:"), QString(), errorText});
}

QString ExtractionFailed(const QString& cabinetPath, const QString& errorText) {
    return Lines({QStringLiteral("Extracting from"), UpperCase(cabinetPath),
                  QStringLiteral("failed:"), QString(), errorText});
}

QString CabinetChanged(const QString& cabinetPath) {
    return Lines({QStringLiteral("Cabinet"), UpperCase(cabinetPath),
                  QStringLiteral("has changed since the List File was made !"), QString(),
                  QStringLiteral("Nothing was extracted from it. Please read the CAB Directory "
                                 "again.")});
}

// One file gives four lines and any other count five. With 3 and "a.txt": "3 selected Files belong
// to no Cabinet of the List File,", "the first of them:", "A.TXT", a blank line, "They were not
// extracted." The name is added as its own line and never passes through arg(), so a "%1" in it
// stays as it is.
QString FilesWithoutCabinet(int count, const QString& firstName) {
    const QString head =
        count == 1
            ? QStringLiteral("1 selected File belongs to no Cabinet of the List File:")
            : QStringLiteral("%1 selected Files belong to no Cabinet of the List File,").arg(count);
    QStringList lines{head};
    // The plural head ends in a comma and needs this line to finish it; the singular one ends in a
    // colon and leads straight to the name.
    if (count != 1)
        lines << QStringLiteral("the first of them:");
    lines << UpperCase(firstName) << QString()
          << (count == 1 ? QStringLiteral("It was not extracted.")
                         : QStringLiteral("They were not extracted."));
    return Lines(lines);
}

QString FileProblem(const QString& what, const QString& path, const QString& why) {
    return Lines({what, UpperCase(path), why});
}

QString ErrorOccurred(const QString& description) {
    return Lines({QStringLiteral("An Error occurred: "), QString(), description});
}

QString NotEnoughMemory(qint64 entries, const QString& path) {
    return Lines({QStringLiteral("Not enough memory to read ") + QString::number(entries) +
                      QStringLiteral(" entries of"),
                  UpperCase(path), QString(), QStringLiteral("The catalogue is left as it was.")});
}

QString OverlongListFileLine(const QString& path, qint64 line, qint64 longest) {
    return Lines({QStringLiteral("The List File"), UpperCase(path),
                  QStringLiteral("is not read: its line ") + QString::number(line) +
                      QStringLiteral(" is longer than ") + QString::number(longest) +
                      QStringLiteral(" bytes.")});
}

QString StartReadingNow() {
    return QStringLiteral("Start Reading Directory Now?");
}

QString StartExtractionNow() {
    return QStringLiteral("Start Extraction Now?");
}

}  // namespace texts
}  // namespace brimlet::helpers
