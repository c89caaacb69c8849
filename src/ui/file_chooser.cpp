/*
 * Lists the plain files of one directory, taken from the drive map, filtered by the pattern list
 * and sorted. Setting the path or pattern and refreshing all go through fill(), which rebuilds the
 * rows and tries to restore the chosen name. The path and pattern signals come after the refill,
 * so a receiver already sees the new rows; setting the same value again rereads the directory but
 * emits nothing.
 */
#include "ui/file_chooser.h"

#include <QKeyEvent>

#include <algorithm>

#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "ui/list_keys.h"

using brimlet::platform::DosDrives;

namespace brimlet::ui {

FileChooser::FileChooser(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
}

void FileChooser::setPath(const QString& dos) {
    QString shown = dos;
    QString native = DosDrives::instance().toNative(dos);
    // A path that maps to a native one is turned back into DOS form, so path() holds the drive
    // map's spelling; one that does not map is kept as given.
    if (!native.isEmpty())
        shown = DosDrives::instance().toDos(native).value_or(dos);
    bool changed = shown != path_;
    path_ = shown;
    fill();
    if (changed)
        emit pathChanged(path_);
}

void FileChooser::setPattern(const QString& pattern) {
    bool changed = pattern != pattern_;
    pattern_ = pattern;
    fill();
    if (changed)
        emit patternChanged(pattern_);
}

void FileChooser::refresh() {
    fill();
}

QString FileChooser::fileName() const {
    // Only a highlighted row is chosen: a row that merely has the focus frame (the list
    // puts it on the first row when it gets the focus) is not.
    const QListWidgetItem* item = currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Takes the first match; an unknown name leaves the selection as it was.
void FileChooser::setFileName(const QString& name) {
    for (int i = 0; i < count(); ++i) {
        if (platform::EqualsIgnoringCase(item(i)->text(), name)) {
            setCurrentRow(i);
            return;
        }
    }
}

void FileChooser::fill() {
    // Must be read before clear(), which drops the selection.
    QString keep = fileName();
    clear();
    if (path_.isEmpty())
        return;
    // Any one of these bits is enough to leave an entry out.
    const int hiddenOrOther = platform::AttrDirectory | platform::AttrHidden | platform::AttrSystem;
    QStringList names;
    for (const auto& entry : DosDrives::instance().list(path_)) {
        if (!(entry.attributes & hiddenOrOther) &&
            platform::MatchesPatternList(entry.name, pattern_)) {
            names << entry.name;
        }
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    addItems(names);
    if (!keep.isEmpty())
        setFileName(keep);
}

void FileChooser::keyPressEvent(QKeyEvent* event) {
    // The base class has to move the caret first, because HighlightCaretRow works on the row where
    // it ends up.
    QListWidget::keyPressEvent(event);
    if (IsCaretMoveKey(*event))
        HighlightCaretRow(*this);
}

void FileChooser::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    emit focusReceived();
}

}  // namespace brimlet::ui
