/*
 * Shows one directory as a list of its ancestors, itself and its sub-folders, and moves to another
 * on a click or Enter. Each row carries its full DOS path under PathRole; the indented text is for
 * display only. Both inputs hand that path to setPath(), which checks it, stores it in path_ and
 * has fill() rebuild the rows before pathChanged() is emitted.
 */
#include "ui/directory_chooser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

#include "platform/dos_drives.h"
#include "platform/dos_text.h"
#include "ui/disabled_look.h"
#include "ui/list_keys.h"

using brimlet::platform::DosDrives;

namespace brimlet::ui {

namespace {

// "C:\a\b" -> {"C:\", "C:\a", "C:\a\b"}
QStringList ancestorsOf(const QString& dos) {
    // The first three characters are taken as the root, so the path must begin like "C:\".
    QStringList out;
    QString root = dos.left(3);
    out << root;
    QString rest = dos.mid(3);
    if (rest.isEmpty())
        return out;
    // The root loses its backslash here because each part brings its own: "C:" becomes "C:\a",
    // then "C:\a\b".
    QString current = root.chopped(1);
    for (const QString& part : rest.split('\\', Qt::SkipEmptyParts)) {
        current += '\\' + part;
        out << current;
    }
    return out;
}

}  // namespace

DirectoryChooser::DirectoryChooser(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // The path is read out of the item before setPath() runs, since fill() deletes the items.
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { setPath(item->data(PathRole).toString()); });
}

// Every check comes before path_ is touched, so a failure leaves path and rows alone. Opening the
// current directory again succeeds and re-reads it, but emits no pathChanged().
bool DirectoryChooser::setPath(const QString& dos) {
    DosDrives& drives = DosDrives::instance();
    QString target = dos;
    if (target.size() == 2 && target[1] == ':')
        target = drives.currentDirectory(target[0]);
    QString native = drives.toNative(target);
    auto attrs = drives.attributes(target);
    if (native.isEmpty() || !attrs || !(*attrs & platform::AttrDirectory))
        return false;
    // Show the folder with its names as they are on disk.
    QString shown = drives.toDos(native).value_or(QString());
    if (shown.isEmpty())
        return false;
    bool changed = shown != path_;
    path_ = shown;
    fill();
    if (changed)
        emit pathChanged(path_);
    return true;
}

void DirectoryChooser::refresh() {
    fill();
}

namespace {

// The blanks that indent a row show its depth on screen; assistive technology gets the name
// without them and the depth as a level (1 for the drive's root).
void describeLevel(QListWidgetItem& item, const QString& name, int depth) {
    item.setData(Qt::AccessibleTextRole, name);
    item.setData(Qt::AccessibleDescriptionRole, QStringLiteral("level %1").arg(depth + 1));
}

}  // namespace

void DirectoryChooser::fill() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QStringList ancestors = ancestorsOf(path_);
    int depth = 0;
    for (const QString& dir : ancestors) {
        // For "C:\a\b" the rows are the root, "a" indented by two blanks and "b" by four; its
        // sub-folders follow with six. Only the root's label goes through LowerCase(), while
        // PathRole keeps the path as it is.
        QString name = depth == 0 ? platform::LowerCase(dir) : dir.mid(dir.lastIndexOf('\\') + 1);
        auto* item = new QListWidgetItem(openIcon, QString(depth * 2, ' ') + name, this);
        item->setData(PathRole, dir);
        describeLevel(*item, name, depth);
        ++depth;
    }
    // At this point the last row is the open directory itself; once the sub-folders are added it
    // no longer would be.
    setCurrentRow(count() - 1);

    std::vector<QString> subfolders;
    for (const auto& entry : DosDrives::instance().list(path_)) {
        // Files and hidden folders are left out.
        if ((entry.attributes & platform::AttrDirectory) &&
            !(entry.attributes & platform::AttrHidden)) {
            subfolders.push_back(entry.name);
        }
    }
    std::sort(subfolders.begin(), subfolders.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // A root already ends in a backslash, and a second one would spoil the paths stored in the
    // rows.
    QString base = path_.endsWith('\\') ? path_ : path_ + '\\';
    for (const QString& name : subfolders) {
        auto* item = new QListWidgetItem(closedIcon, QString(depth * 2, ' ') + name, this);
        item->setData(PathRole, base + name);
        describeLevel(*item, name, depth);
    }
}

void DirectoryChooser::setGreyText(bool grey) {
    QPalette p = palette();
    p.setColor(QPalette::Text,
               grey ? QApplication::palette().color(QPalette::Disabled, QPalette::Text)
                    : QApplication::palette().color(QPalette::Text));
    setPalette(p);
}

void DirectoryChooser::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The press does not reach the list, so the current row stays.
        emit rightButtonPressed();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void DirectoryChooser::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        setPath(currentItem()->data(PathRole).toString());
        return;
    }
    // The list handles the key first, so the caret is on its new row when that row is highlighted.
    QListWidget::keyPressEvent(event);
    if (IsCaretMoveKey(*event))
        HighlightCaretRow(*this);
}

void DirectoryChooser::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    // setGreyText() sets a palette and so leads here as well.
    if (event->type() == QEvent::PaletteChange)
        KeepDisabledLook(this);
}

}  // namespace brimlet::ui
