// Profile files on disk: where a file name leads, reads with defaults and the buffer cut, and
// writes that replace the file whole or not at all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

#include "platform/dos_drives.h"
#include "platform/profile.h"
#include "platform/windows_dir.h"
#include "support/app_fixture.h"

using namespace brimlet::platform;

// Writes and reads profile files on a temporary drive C: and checks both the values returned and
// the bytes on disk. initTestCase points the Windows directory into that drive, and init empties
// it before each test and data row, so that no result depends on an earlier one. readAll and
// writeAll go around the profile code to prepare and inspect files. The failure tests also list
// the folder, which would show a temporary file left behind.
class TestProfile : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_{"Z=/"};
    QString c_;    // native root of drive C:
    QString win_;  // native Windows directory

    // An unreadable file gives a marker text, so a comparison can tell a missing file from an
    // empty one.
    static QByteArray readAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void writeAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // A failure here marks the test as failed but returns only from this helper; the caller
        // goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Hidden entries count too, so a leftover with a leading dot is noticed. Sorting by name gives
    // the lists a fixed order.
    static QStringList entries(const QString& dir) {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }
    // The buffer of 256 is larger than any value read through here, so no cut interferes; the cut
    // has its own test.
    QString get(const QString& section, const QString& key, const QString& file) {
        return GetPrivateProfileString(section, key, "<default>", 256, file);
    }

private slots:
    void initTestCase() {
        c_ = drive_.path();
        // The mixed case matters: fileNames writes through C:\SETTINGS and must end up in this
        // folder.
        QVERIFY(QDir().mkpath(c_ + "/Settings"));
        // This has to come before the directory is asked for. Otherwise win_ could be the user's
        // own settings folder, which init would then empty.
        qputenv("XDG_CONFIG_HOME", (c_ + "/.config").toUtf8());
        win_ = WindowsDirectoryNative();
        QCOMPARE(GetWindowsDirectory(), QString("C:\\.config\\brimlet"));
    }

    void init() {
        // QFile::remove does not delete folders, so a test that makes one in the Windows directory
        // has to remove it itself, as targetIsAFolder does.
        for (const QString& name : entries(win_))
            QVERIFY(QFile::remove(win_ + '/' + name));
    }

    void defaults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::newRow("missing file") << "NOPE.INI"
                                      << "Main"
                                      << "A";
        QTest::newRow("missing section") << "BRIMLET.INI"
                                         << "Other"
                                         << "A";
        QTest::newRow("missing key") << "BRIMLET.INI"
                                     << "Main"
                                     << "B";
        // The file name is the one that exists in the Windows directory, so dropping the unknown
        // drive and looking there would wrongly find A=1.
        QTest::newRow("unmapped drive") << "Q:\\BRIMLET.INI"
                                        << "Main"
                                        << "A";
        QTest::newRow("a folder, not a file") << "C:\\Settings"
                                              << "Main"
                                              << "A";
    }
    void defaults() {
        QFETCH(QString, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        writeAll(win_ + "/BRIMLET.INI", "[Main]\r\nA=1\r\n");
        QCOMPARE(get(section, key, file), QString("<default>"));
    }

    // A bare name is in the Windows directory, its case matched against the files there;
    // a DOS path goes through the drives, a native one is taken as it is.
    void fileNames_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("native");
        QTest::newRow("bare name") << "BRIMLET.INI"
                                   << "brimlet.ini" << win_ + "/BRIMLET.INI";
        // The folder is matched to the existing Settings, while the new file keeps the case it was
        // written with. The read then finds Cab.ini under the name CAB.INI.
        QTest::newRow("DOS path") << "C:\\SETTINGS\\Cab.ini"
                                  << "c:\\settings\\CAB.INI" << c_ + "/Settings/Cab.ini";
        // One file reached in two ways: written by its native path, read through C:, whose root is
        // c_.
        QTest::newRow("native path") << c_ + "/Settings/n.ini"
                                     << "C:\\Settings\\N.INI" << c_ + "/Settings/n.ini";
    }
    void fileNames() {
        QFETCH(QString, written);
        QFETCH(QString, read);
        QFETCH(QString, native);
        QVERIFY(WritePrivateProfileString("Main", "LastDir", "C:\\cabs\\old", written));
        // A file that did not exist starts with its section header and gets CRLF line ends.
        QCOMPARE(readAll(native), QByteArray("[Main]\r\nLastDir=C:\\cabs\\old\r\n"));
        QCOMPARE(get("MAIN", "lastdir", read), QString("C:\\cabs\\old"));
        // The other spelling of file and section must extend what is there. A second file or a
        // second [main] header would break the next comparison.
        QVERIFY(WritePrivateProfileString("main", "Next", "x", read));
        QCOMPARE(readAll(native), QByteArray("[Main]\r\nLastDir=C:\\cabs\\old\r\nNext=x\r\n"));
        // The rows with a path write into Settings, which init does not empty.
        QFile::remove(native);
    }

    void existingFileWrittenInItsCase() {
        writeAll(win_ + "/brimlet.ini", "[Main]\nA=1\n");
        QVERIFY(WritePrivateProfileString("Main", "A", "2", "BRIMLET.INI"));
        // The write named BRIMLET.INI but must replace brimlet.ini under its own name, not add a
        // second file beside it.
        QCOMPARE(entries(win_), QStringList{"brimlet.ini"});
        QCOMPARE(readAll(win_ + "/brimlet.ini"), QByteArray("[Main]\nA=2\n"));
    }

    // A file written by hand on Windows: comments, odd spacing and foreign bytes stay. A
    // comment below a section's keys is part of that section: new keys go after it.
    void writeKeepsTheRestByteForByte() {
        // The byte FC is not valid UTF-8. Reading has to decode it as a single-byte character, and
        // writing has to copy it unchanged.
        const QByteArray before =
            "; Brimlet settings\r\n[Main]\r\n  LastDir = \"C:\\cabs\\old\" \r\nName=M\xFCller\r\n"
            "\r\n;[Old]\r\n[Window]\r\nTop=10\r\n";
        writeAll(win_ + "/BRIMLET.INI", before);
        QCOMPARE(get("main", "LASTDIR", "BRIMLET.INI"), QString("C:\\cabs\\old"));
        QCOMPARE(get("Main", "Name", "BRIMLET.INI"), QString::fromUtf8("Müller"));
        // Only the changed line is written anew, losing its indent, blanks and quotes: it becomes
        // LastDir=D:\new.
        QVERIFY(WritePrivateProfileString("Main", "LastDir", "D:\\new", "BRIMLET.INI"));
        QVERIFY(WritePrivateProfileString("Main", "Added", "1", "BRIMLET.INI"));
        QVERIFY(WritePrivateProfileString("Window", "Left", "5", "BRIMLET.INI"));
        // A section that does not exist yet goes to the end of the file, with a blank line before
        // its header.
        QVERIFY(WritePrivateProfileString("Extract", "To", "C:\\out", "BRIMLET.INI"));
        QCOMPARE(readAll(win_ + "/BRIMLET.INI"),
                 QByteArray("; Brimlet settings\r\n[Main]\r\nLastDir=D:\\new\r\nName=M\xFCller"
                            "\r\n\r\n;[Old]\r\nAdded=1\r\n[Window]\r\nTop=10\r\nLeft=5\r\n\r\n"
                            "[Extract]\r\nTo=C:\\out\r\n"));
        QCOMPARE(entries(win_), QStringList{"BRIMLET.INI"});
    }

    // New lines take the line end the file already uses, also for the blank line and header of a
    // new section.
    void lfFileKeepsLf() {
        writeAll(win_ + "/BRIMLET.INI", "[Main]\nA=1\n");
        QVERIFY(WritePrivateProfileString("Main", "B", "2", "BRIMLET.INI"));
        QVERIFY(WritePrivateProfileString("New", "C", "3", "BRIMLET.INI"));
        QCOMPARE(readAll(win_ + "/BRIMLET.INI"), QByteArray("[Main]\nA=1\nB=2\n\n[New]\nC=3\n"));
    }

    void bufferCut_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("expected");
        // The size counts the terminator, so at most bufferSize - 1 characters come back: 7 holds
        // all of abcdef, 6 only abcde.
        QTest::newRow("fits") << "abcdef" << 7 << "abcdef";
        QTest::newRow("one short") << "abcdef" << 6 << "abcde";
        QTest::newRow("room for the terminator only") << "abcdef" << 1 << "";
        QTest::newRow("no buffer") << "abcdef" << 0 << "";
        // The four bytes are one character of two UTF-16 units, so the value is four units long.
        // Size 4 leaves room for three, which would end in half a pair; that half is dropped and
        // ab remains.
        QTest::newRow("surrogate pair not split")
            << QString::fromUtf8("ab\xF0\x9F\x93\xA6") << 4 << "ab";
    }
    void bufferCut() {
        QFETCH(QString, value);
        QFETCH(int, bufferSize);
        QFETCH(QString, expected);
        QVERIFY(WritePrivateProfileString("Main", "A", value, "BRIMLET.INI"));
        QCOMPARE(GetPrivateProfileString("Main", "A", "", bufferSize, "BRIMLET.INI"), expected);
        // The default goes through the same buffer.
        QCOMPARE(GetPrivateProfileString("Main", "Missing", value, bufferSize, "BRIMLET.INI"),
                 expected);
    }

    // The failures: false, the old file as it was, no temporary file left beside it.
    void failedWriteLeavesOldFile() {
        // The long comment is needed: the first two lines take only 13 bytes, and without it the
        // new file would fit within the 16 and be written.
        const QByteArray before = "[Main]\r\nA=1\r\n; a long comment that is part of the file\r\n";
        writeAll(win_ + "/BRIMLET.INI", before);
        // The write itself fails part-way: no file may grow beyond 16 bytes.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = WritePrivateProfileString("Main", "A", "2", "BRIMLET.INI");
        // The limit is lifted before the result is checked, because a failing check returns at
        // once and would leave it in force for later tests.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        QVERIFY(!written);
        QCOMPARE(readAll(win_ + "/BRIMLET.INI"), before);
        QCOMPARE(entries(win_), QStringList{"BRIMLET.INI"});
    }

    void targetIsAFolder() {
        // The folder inside shows afterwards that the content was not touched.
        QVERIFY(QDir().mkpath(win_ + "/BRIMLET.INI/inside"));
        QVERIFY(!WritePrivateProfileString("Main", "A", "1", "BRIMLET.INI"));
        QVERIFY(QFileInfo(win_ + "/BRIMLET.INI/inside").isDir());
        QCOMPARE(entries(win_), QStringList{"BRIMLET.INI"});
        QVERIFY(QDir(win_ + "/BRIMLET.INI").removeRecursively());
    }

    void readOnlyFolder() {
        if (geteuid() == 0)
            QSKIP("permissions do not hold for root");
        const QString dir = c_ + "/locked";
        QVERIFY(QDir().mkpath(dir));
        writeAll(dir + "/x.ini", "[Main]\nA=1\n");
        // Without write permission on the folder, no file can be created or replaced in it, yet
        // x.ini itself stays writable. A write straight into the old file would succeed here and
        // fail the test.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        const bool written = WritePrivateProfileString("Main", "A", "2", "C:\\locked\\x.ini");
        // The permission comes back before the checks, so that the temporary drive can be cleaned
        // up even when one fails.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(readAll(dir + "/x.ini"), QByteArray("[Main]\nA=1\n"));
        QCOMPARE(entries(dir), QStringList{"x.ini"});
    }

    void missingFolderIsNotCreated() {
        QVERIFY(!WritePrivateProfileString("Main", "A", "1", "C:\\NoSuch\\x.ini"));
        QVERIFY(!QFileInfo::exists(c_ + "/NoSuch"));
        // Q: is mapped nowhere, so there is no native path to write to.
        QVERIFY(!WritePrivateProfileString("Main", "A", "1", "Q:\\x.ini"));
    }
};

QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
