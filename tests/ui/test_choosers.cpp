// The drive, directory and file choosers of the main window.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <fstream>

#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/directory_chooser.h"
#include "ui/drive_chooser.h"
#include "ui/file_chooser.h"

using namespace brimlet::ui;
using brimlet::platform::DosDrives;
namespace fs = std::filesystem;

namespace {

QStringList texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text().trimmed();
    return out;
}

}  // namespace

class TestChoosers : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_;
    fs::path c_;

private slots:
    void initTestCase() {
        c_ = drive_.c();
        fs::create_directories(c_ / "Cabs" / "disk2");
        fs::create_directories(c_ / "Cabs" / "Disk1");
        fs::create_directories(c_ / "Cabs" / ".cache");
        for (const char* name : {"b.CAB", "a.cab", "list.CAF", "one.ccf", "readme.txt", ".x.cab"}) {
            std::ofstream(c_ / "Cabs" / name) << "x";
        }
        fs::create_directories(c_ / "Cabs" / "folder.cab");
        QCOMPARE(::mkfifo((c_ / "Cabs" / "fifo.cab").c_str(), 0644), 0);
        fs::create_directories(drive_.root() / "d");
        drive_.setMoreDrives("D=" + (drive_.root() / "d").string());
    }

    void driveChooserListsTheMap() {
        DriveChooser chooser;
        QCOMPARE(chooser.count(), 2);
        QCOMPARE(chooser.itemText(0), QString("c: [%1]").arg(QString::fromStdString(c_.string())));
        QCOMPARE(chooser.drive(), QChar('C'));
        QSignalSpy changed(&chooser, &DriveChooser::driveChanged);
        chooser.setDrive("d:\\anything");
        QCOMPARE(chooser.drive(), QChar('D'));
        QCOMPARE(changed.count(), 1);
        chooser.setDrive("Q:");  // not mapped: nothing changes
        QCOMPARE(chooser.drive(), QChar('D'));
        QCOMPARE(changed.count(), 1);
    }

    void directoryChooserShowsAncestorsThenSubfolders() {
        DirectoryChooser chooser;
        QSignalSpy changed(&chooser, &DirectoryChooser::pathChanged);
        QVERIFY(chooser.setPath("C:\\CABS"));
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));  // the names as on disk
        QCOMPARE(changed.count(), 1);
        // Root, the folder itself, then its sub-folders sorted without regard to case;
        // hidden folders are left out.
        QCOMPARE(texts(chooser), QStringList({"c:\\", "Cabs", "Disk1", "disk2", "folder.cab"}));
        QCOMPARE(chooser.currentRow(), 1);

        QVERIFY(!chooser.setPath("C:\\CABS\\MISSING"));
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        QVERIFY(chooser.setPath("C:\\Cabs"));
        QCOMPARE(changed.count(), 1);  // the same folder again is no change
    }

    void directoryChooserOpensOnSingleClick() {
        DirectoryChooser chooser;
        chooser.resize(200, 300);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QVERIFY(chooser.setPath("C:\\Cabs"));
        QListWidgetItem* disk1 = chooser.item(2);
        QTest::mouseClick(chooser.viewport(), Qt::LeftButton, {},
                          chooser.visualItemRect(disk1).center());
        QCOMPARE(chooser.path(), QString("C:\\Cabs\\Disk1"));
        // Up again through an ancestor.
        QTest::mouseClick(chooser.viewport(), Qt::LeftButton, {},
                          chooser.visualItemRect(chooser.item(0)).center());
        QCOMPARE(chooser.path(), QString("C:\\"));
        QSignalSpy right(&chooser, &DirectoryChooser::rightButtonPressed);
        QTest::mouseClick(chooser.viewport(), Qt::RightButton, {},
                          chooser.visualItemRect(chooser.item(1)).center());
        QCOMPARE(right.count(), 1);
        QCOMPARE(chooser.path(), QString("C:\\"));  // the right button opens nothing
    }

    void directoryChooserOnADrive() {
        DirectoryChooser chooser;
        QVERIFY(DosDrives::instance().setCurrentDirectory("C:\\Cabs"));
        QVERIFY(chooser.setPath("C:"));  // a drive opens its current directory
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        QVERIFY(DosDrives::instance().setCurrentDirectory("C:\\"));
    }

    void fileChooserPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("cabinets") << "*.cab" << QStringList{"a.cab", "b.CAB"};
        QTest::newRow("list files") << "*.caf;*.ccf" << QStringList{"list.CAF", "one.ccf"};
        QTest::newRow("question mark") << "?.CAB" << QStringList{"a.cab", "b.CAB"};
        QTest::newRow("all") << "*.*"
                             << QStringList{"a.cab", "b.CAB", "list.CAF", "one.ccf", "readme.txt"};
        QTest::newRow("none") << "*.zip" << QStringList{};
    }
    void fileChooserPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, files);
        FileChooser chooser;
        chooser.setPattern(pattern);
        chooser.setPath("c:\\cabs");
        // No hidden file, no folder, no special file, whatever its name.
        QCOMPARE(texts(chooser), files);
    }

    void fileChooserNotifies() {
        FileChooser chooser;
        QSignalSpy path(&chooser, &FileChooser::pathChanged);
        QSignalSpy pattern(&chooser, &FileChooser::patternChanged);
        chooser.setPath("C:\\cabs");
        chooser.setPattern("*.cab");
        chooser.setPattern("*.cab");
        QCOMPARE(chooser.path(), QString("C:\\Cabs"));
        QCOMPARE(path.count(), 1);
        QCOMPARE(pattern.count(), 1);
        chooser.setFileName("B.cab");
        QCOMPARE(chooser.fileName(), QString("b.CAB"));
        // A file that appears is shown after a refresh, and the choice is kept.
        std::ofstream(c_ / "Cabs" / "c.cab") << "x";
        chooser.refresh();
        QCOMPARE(chooser.count(), 3);
        QCOMPARE(chooser.fileName(), QString("b.CAB"));
        fs::remove(c_ / "Cabs" / "c.cab");
    }
};

QTEST_MAIN(TestChoosers)
#include "test_choosers.moc"
