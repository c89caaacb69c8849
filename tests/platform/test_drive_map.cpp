// The drive map: DOS-form paths onto native paths and back.
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "common/drive_map.h"

namespace fs = std::filesystem;
using brimlet::drives::DriveMap;

// Checks the drive map in both directions, and how it is built from a text or from the
// environment. The native direction looks names up on disk without regard to case, so it runs on a
// small folder tree that initTestCase builds once before the other tests. The DOS direction is
// checked with made-up paths under /r. The tests of the default map change HOME and BRIMLET_DRIVES
// for the whole process, so what they set or clear there matters to the tests that run after them.
class TestDriveMap : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // The folder that stands for the native side: c and d below it become the roots of drives C
    // and D.
    fs::path root_;

    // The stream is a temporary, so the file is written and closed by the end of the statement.
    void touch(const fs::path& p) { std::ofstream(p) << "x"; }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        root_ = fs::path(tmp_.path().toStdString());
        fs::create_directories(root_ / "c" / "Cabs" / "Disk 1");
        // This folder and the next differ only in case, so the temporary folder must be on a
        // case-sensitive file system. They serve the rows about which of several matches is taken.
        fs::create_directories(root_ / "c" / "cabs2");
        fs::create_directories(root_ / "c" / "CABS2");
        touch(root_ / "c" / "Cabs" / "set_01.cab");
        touch(root_ / "c" / "back\\slash");
        fs::create_directories(root_ / "d");
    }

    void mapParsing() {
        // Of the six entries two drives remain. The one without '=', the one whose letter is a
        // digit and the one with a relative path are dropped, and the second c replaces the first.
        // Blanks after a path are cut off, and letters match in either case.
        DriveMap map = DriveMap::parse("c=/tmp/x/;D=/media/cd ; bad; 1=/x; E=relative;c=/tmp/y");
        QCOMPARE(int(map.drives().size()), 2);
        QCOMPARE(map.find('c')->root.string(), std::string("/tmp/y"));
        QCOMPARE(map.find('D')->root.string(), std::string("/media/cd"));
        QVERIFY(!map.find('E'));
    }

    void defaultMap() {
        // An empty variable counts as no map given, so the default one is used: C at the home
        // folder and Z at the root.
        qputenv("BRIMLET_DRIVES", "");
        qputenv("HOME", "/home/ann");
        DriveMap map = DriveMap::fromEnvironment();
        QCOMPARE(map.find('C')->root.string(), std::string("/home/ann"));
        QCOMPARE(map.find('Z')->root.string(), std::string("/"));
        // A given map replaces the default one and does not add to it, hence a single drive.
        qputenv("BRIMLET_DRIVES", "D=/srv");
        QCOMPARE(int(DriveMap::fromEnvironment().drives().size()), 1);
        qunsetenv("BRIMLET_DRIVES");
    }

    // Drive C is the home folder: $HOME when it is an absolute path, otherwise the password
    // database's entry (never "/" because HOME is unset).
    void homeDirectory_data() {
        QTest::addColumn<QByteArray>("home");      // null: unset
        QTest::addColumn<QByteArray>("expected");  // null: the password database's
        QTest::newRow("absolute") << QByteArray("/home/ann") << QByteArray("/home/ann");
        QTest::newRow("unset") << QByteArray() << QByteArray();
        // Not the same as the row above: QByteArray("") is empty but not null, so HOME is set to
        // an empty text here and is removed there.
        QTest::newRow("empty") << QByteArray("") << QByteArray();
        QTest::newRow("relative") << QByteArray("home/ann") << QByteArray();
        QTest::newRow("tilde") << QByteArray("~") << QByteArray();
    }
    void homeDirectory() {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, expected);
        const passwd* entry = ::getpwuid(::getuid());
        // The expected value comes from this entry, so the test needs a user with an absolute home
        // folder.
        QVERIFY(entry && entry->pw_dir[0] == '/');
        // Copied into the byte array now, because getpwuid returns static storage that a later
        // call may overwrite.
        if (expected.isNull())
            expected = entry->pw_dir;
        const QByteArray saved = qgetenv("HOME");
        if (home.isNull()) {
            qunsetenv("HOME");
        } else {
            qputenv("HOME", home);
        }
        // With a map in the environment, drive C would come from it and not from the home folder.
        qunsetenv("BRIMLET_DRIVES");
        const std::string found = brimlet::drives::HomeDirectory();
        const DriveMap map = DriveMap::fromEnvironment();
        // Put back before the comparisons, since a failing QCOMPARE leaves the function at once.
        qputenv("HOME", saved);
        QCOMPARE(QByteArray::fromStdString(found), expected);
        QCOMPARE(QByteArray::fromStdString(map.find('C')->root.string()), expected);
    }

    void toNative_data() {
        QTest::addColumn<QString>("dos");
        QTest::addColumn<QString>("native");  // relative to the temporary folder; "" = none
        QTest::newRow("root") << "C:\\"
                              << "c";
        // Without a backslash after the colon the path starts at the drive's current folder, which
        // the test's callback sets to c/Cabs for drive C.
        QTest::newRow("bare drive is its current dir") << "C:"
                                                       << "c/Cabs";
        QTest::newRow("lower drive") << "c:\\cabs"
                                     << "c/Cabs";
        QTest::newRow("trailing backslash") << "C:\\CABS\\"
                                            << "c/Cabs";
        QTest::newRow("case-insensitive file") << "C:\\CABS\\SET_01.CAB"
                                               << "c/Cabs/set_01.cab";
        QTest::newRow("blank in name") << "C:\\cabs\\DISK 1"
                                       << "c/Cabs/Disk 1";
        QTest::newRow("exact match wins") << "C:\\cabs2"
                                          << "c/cabs2";
        // Neither folder is spelled Cabs2, so both match only without regard to case. CABS2 is
        // taken because capitals sort before small letters in byte order.
        QTest::newRow("first in sorted order") << "C:\\Cabs2"
                                               << "c/CABS2";
        // Only the part that exists takes its spelling from the disk: cabs becomes Cabs, while New
        // and Sub stay as typed, so a path about to be created can be mapped too.
        QTest::newRow("missing kept as written") << "C:\\cabs\\New\\Sub"
                                                 << "c/Cabs/New/Sub";
        // Steps above the drive's root are dropped, so a DOS path cannot climb out of the mapped
        // folder this way.
        QTest::newRow("dotdot stays in root") << "C:\\..\\..\\cabs"
                                              << "c/Cabs";
        QTest::newRow("dotdot inside") << "C:\\cabs\\..\\CABS2"
                                       << "c/CABS2";
        QTest::newRow("relative to current") << "C:set_01.cab"
                                             << "c/Cabs/set_01.cab";
        QTest::newRow("no drive, current drive") << "\\Cabs"
                                                 << "c/Cabs";
        QTest::newRow("other drive") << "D:\\x"
                                     << "d/x";
        QTest::newRow("unmapped drive") << "Q:\\x"
                                        << "";
    }
    void toNative() {
        QFETCH(QString, dos);
        QFETCH(QString, native);
        DriveMap map =
            DriveMap::parse("C=" + (root_ / "c").string() + ";D=" + (root_ / "d").string());
        // Called with a drive to learn its current folder: Cabs for C, the root for the others.
        auto cwd = [&](const brimlet::drives::Drive& d) {
            return d.letter == 'C' ? root_ / "c" / "Cabs" : d.root;
        };
        auto got = map.toNative(dos.toStdString(), 'C', cwd);
        if (native.isEmpty()) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            // Compared as text, so that the case of each name must match the one on disk.
            QCOMPARE(QString::fromStdString(got->string()),
                     QString::fromStdString((root_ / native.toStdString()).string()));
        }
    }

    void toDos_data() {
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("dos");  // "" = cannot be shown
        QTest::newRow("root") << "/r/c"
                              << "C:\\";
        QTest::newRow("root with slash") << "/r/c/"
                                         << "C:\\";
        QTest::newRow("keeps case") << "/r/c/Cabs/Disk 1"
                                    << "C:\\Cabs\\Disk 1";
        // The roots of C, D and Z all contain this path; the deepest one, /r/c/deep, wins and
        // gives the shortest DOS path.
        QTest::newRow("longest prefix") << "/r/c/deep/x"
                                        << "D:\\x";
        QTest::newRow("outside C falls to Z") << "/etc/hosts"
                                              << "Z:\\etc\\hosts";
        // The text begins with /r/c, but cc is another folder, so drive C does not contain it and
        // Z takes it.
        QTest::newRow("prefix is whole components") << "/r/cc/x"
                                                    << "Z:\\r\\cc\\x";
        // In DOS form the backslash would read as a separator and name another path, so there is
        // no result.
        QTest::newRow("backslash in name") << "/r/c/back\\slash"
                                           << "";
        QTest::newRow("utf-8 survives") << "/r/c/Grüße"
                                        << "C:\\Grüße";
        QTest::newRow("relative") << "r/c"
                                  << "";
    }
    void toDos() {
        QFETCH(QString, native);
        QFETCH(QString, dos);
        DriveMap map = DriveMap::parse("C=/r/c;D=/r/c/deep;Z=/");
        auto got = map.toDos(fs::path(native.toStdString()));
        if (dos.isEmpty()) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(QString::fromStdString(*got), dos);
        }
    }

    void roundTrip() {
        DriveMap map = DriveMap::parse("C=" + (root_ / "c").string());
        // The names are spelled as on disk. A path typed in another case would come back with the
        // disk's spelling and not equal the one that went in.
        for (const char* dos : {"C:\\", "C:\\Cabs", "C:\\Cabs\\Disk 1", "C:\\Cabs\\set_01.cab"}) {
            auto native = map.toNative(dos);
            QVERIFY(native);
            auto back = map.toDos(*native);
            QVERIFY(back);
            QCOMPARE(QString::fromStdString(*back), QString::fromUtf8(dos));
        }
    }
};

QTEST_GUILESS_MAIN(TestDriveMap)
#include "test_drive_map.moc"
