// The file-list viewer: the files it lists, its place and caption, the sunken frame around
// its list on every paint, and closing by Close, Enter and Esc.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "helpers/process_values.h"
#include "modal_answer.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/file_chooser.h"
#include "ui/file_list_viewer.h"

using brimlet::ui::FileListViewer;

namespace {

// Fills one folder on a scratch drive C: with ordinary, hidden and special entries, then checks
// what the viewer lists from it, where it stands, how its frame is painted and how it closes. The
// folder is made once, before the tests, and is not changed after that; each test builds or opens
// its own viewer. Two tests compare the rows with the same four names, so an ordinary file added
// to the folder needs a change in both.
QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

}  // namespace

class TestFileListViewer : public QObject {
    Q_OBJECT

    testsupport::TempDriveC home_{"Z=/"};

private slots:
    void initTestCase() {
        QDir(home_.path()).mkpath("cabs/sub");
        for (const char* name : {"b.txt", "A.CAB", "noext", "c d.ccf", ".hidden"})
            touch(home_.filePath(QString("cabs/") + name));
        // mkfifo makes a named pipe, which is neither an ordinary file nor a folder, and gives 0
        // on success. It takes bytes, hence the path goes through QFile::encodeName.
        QCOMPARE(mkfifo(QFile::encodeName(home_.filePath("cabs/pipe")).constData(), 0600), 0);
    }

    // Every ordinary file whatever its name, sorted; no folders, hidden or special files.
    void listsTheDirectory() {
        QWidget owner;
        FileListViewer v(&owner);
        v.setDirectory("C:\\CABS");
        QCOMPARE(rows(v.fileList()), QStringList({"A.CAB", "b.txt", "c d.ccf", "noext"}));
        QCOMPARE(v.fileList()->selectionMode(), QAbstractItemView::SingleSelection);

        // The same viewer is used again, so an empty folder must also clear the four rows left by
        // the first call; a missing folder gives an empty list as well.
        v.setDirectory("C:\\cabs\\sub");
        QCOMPARE(v.fileList()->count(), 0);
        v.setDirectory("C:\\gone");
        QCOMPARE(v.fileList()->count(), 0);
    }

    void placedAndOwned() {
        QWidget owner;
        owner.show();
        FileListViewer v(&owner);
        const QRect screen = owner.screen()->geometry();
        QCOMPARE(v.size(), QSize(174, 324));
        QCOMPARE(v.frameGeometry().center().x(), screen.center().x());
        QVERIFY(qAbs(v.frameGeometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(v.windowTitle(), brimlet::helpers::DisplayName());
        QCOMPARE(v.parentWidget(), &owner);
        QVERIFY(v.isWindow());
        QCOMPARE(v.fileList()->geometry(), QRect(8, 8, 156, 275));
        QCOMPARE(v.closeButton()->text(), QString("&Close"));
        QVERIFY(v.closeButton()->isDefault());
        // The list's own inner widgets, such as its viewport, can stand in the focus chain right
        // after it; they are passed over to reach the next control.
        QWidget* next = v.fileList()->nextInFocusChain();
        while (v.fileList()->isAncestorOf(next))
            next = next->nextInFocusChain();
        QCOMPARE(next, v.closeButton());
    }

    // The sunken frame lies on the pixels just outside the list, on every paint.
    void frameOnEveryPaint() {
        QWidget owner;
        FileListViewer v(&owner);
        const QRect list = v.fileList()->geometry();
        const QColor grey(128, 128, 128), white(255, 255, 255);
        for (int paint = 0; paint < 2; ++paint) {
            const QImage img = v.grab().toImage();
            // The list is at 8, 8 and 156 x 275, so the lines are column 7 and row 7 in grey,
            // column 164 and row 283 in white. White takes the corners at 164, 7 and 7, 283.
            const int x1 = list.left() - 1, y1 = list.top() - 1;
            const int x2 = list.left() + list.width(), y2 = list.top() + list.height();
            for (int x = x1; x < x2; ++x)
                QCOMPARE(img.pixelColor(x, y1), grey);
            for (int y = y1; y < y2; ++y)
                QCOMPARE(img.pixelColor(x1, y), grey);
            for (int y = y1; y <= y2; ++y)
                QCOMPARE(img.pixelColor(x2, y), white);
            for (int x = x1; x <= x2; ++x)
                QCOMPARE(img.pixelColor(x, y2), white);
        }
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "click";
        QTest::newRow("Enter in the list") << "enter";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("window's close box") << "close";
    }

    // The modal wait ends and the viewer is unloaded.
    void closes() {
        QFETCH(QString, how);
        QWidget owner;
        owner.show();
        QPointer<FileListViewer> seen;
        QStringList listed;
        ModalAnswer answer([&](QWidget* modal) {
            seen = qobject_cast<FileListViewer*>(modal);
            if (!seen)
                return;
            listed = rows(seen->fileList());
            if (how == "click")
                QTest::mouseClick(seen->closeButton(), Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(seen->fileList(), Qt::Key_Return);
            else if (how == "escape")
                QTest::keyClick(seen->fileList(), Qt::Key_Escape);
            else
                seen->close();
        });
        // The call returns only after the viewer has closed, so the answer that closes it has to
        // be in place beforehand.
        FileListViewer::ShowDirectory(&owner, "C:\\cabs");
        QVERIFY(answer.answered());
        QVERIFY(seen);
        QCOMPARE(listed, QStringList({"A.CAB", "b.txt", "c d.ccf", "noext"}));
        QVERIFY(!seen->isVisible());
        // Deferred deletion is a posted event that no running event loop picks up here; sending it
        // by hand lets the QPointer turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(seen.isNull());
    }
};

QTEST_MAIN(TestFileListViewer)
#include "test_file_list_viewer.moc"
