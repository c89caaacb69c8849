/*
 * Supplies the hint strings for the main window's controls, some fixed and some composed from the
 * caller's values. The File Type hints return nullopt for an unknown type, which tells HintTracker
 * to leave the line alone, whereas an empty string would clear it.
 */
#include "ui/hint_texts.h"

namespace brimlet::ui {

QString ExitButtonHint() {
    return QStringLiteral("Exit Brimlet");
}

QString ExtractButtonHint() {
    return QStringLiteral("Extract Selected File(s)");
}

QString ChainedCheckHint() {
    return QStringLiteral("Include all Chained CAB Files");
}

QString TemporaryCheckHint() {
    return QStringLiteral("Create Temporary List File only");
}

QString ListingConsoleCheckHint() {
    return QStringLiteral("Show DOS-Window while Reading Direactory");
}

QString ExtractionConsoleCheckHint() {
    return QStringLiteral("Show DOS-Window while Running Extract");
}

QString CabinetListHint() {
    return QStringLiteral("Select all Files of this Cabinet");
}

QString FileListHint() {
    // Adjacent literals join into one string, so the first must end in a space.
    return QStringLiteral(
        "Select File(s) to Extract (Right Mouse Button PopUp-Menu for Special Selections, "
        "Double Click to Start Extraction)");
}

// HintTracker asks for this text at each move, so a changed display name shows at the next one.
QString AboutButtonHint(const QString& displayName) {
    return QStringLiteral("Show some Info about ") + displayName + QStringLiteral("...");
}

// HintTracker passes the current index of the File Type box, so a box with no selection, index -1,
// falls to the default and gives no hint.
std::optional<QString> ReadButtonHint(int fileType) {
    switch (fileType) {
        case 0:
            return QStringLiteral("Create List File");
        case 1:
            return QStringLiteral("Show File(s) in List File");
        default:
            return std::nullopt;
    }
}

// Uses the same type numbers as ReadButtonHint, so a new file type needs a case in both.
std::optional<QString> FileChooserHint(int fileType) {
    switch (fileType) {
        case 0:
            return QStringLiteral("Select CAB File to Create List File (Double Click for Read)");
        case 1:
            return QStringLiteral(
                "Select List File (*.CAF = Chained CABs; *.CCF = Single CAB) to Extract from "
                "(Double Click for Read)");
        default:
            return std::nullopt;
    }
}

QString DirectoryChooserHint(DirectoryChooserKind kind, int winVersionCode) {
    // The switch has no default, which lets a compiler warn when a kind is added without a text;
    // such a kind would show only the suffix.
    QString text;
    switch (kind) {
        case DirectoryChooserKind::Cabinet:
            text = QStringLiteral("Select CAB Directory");
            break;
        case DirectoryChooserKind::ListFile:
            text = QStringLiteral("Select List File Directory");
            break;
        case DirectoryChooserKind::ExtractTo:
            text = QStringLiteral("Select Directory to Extract to");
            break;
    }
    // Only the exact code 95 selects the Explorer text; a code of 98 would get the File List one.
    if (winVersionCode == 95)
        return text + QStringLiteral(" (Right Mouse Button to Open Explorer)");
    return text + QStringLiteral(" (Right Mouse Button to Open File List)");
}

}  // namespace brimlet::ui
