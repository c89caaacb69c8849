// Existence tests and path text operations on DOS-form paths.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <fstream>

#include "gui/message_seam.h"
#include "helpers/path_helpers.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"

using namespace brimlet::helpers;
using namespace brimlet::platform;
namespace fs = std::filesystem;

// Checks the path helpers against a temporary folder mapped as drive C:, where most paths are
// asked for in upper case while the entries on disk have mixed or lower case. initTestCase fills
// that folder once and the slots after it only read it, so a new entry there can change what
// several rows expect. Qt Test runs a slot once for each row of its _data partner. The existence
// tests go through the drive mapping, while the text operations work on strings alone.
class TestPathHelpers : public QObject {
    Q_OBJECT

    testsupport::TempDriveC drive_;
    fs::path c_;

private slots:
    void initTestCase() {
        c_ = drive_.c();
        fs::create_directories(c_ / "Cabs");
        fs::create_directories(c_ / ".hiddendir");
        std::ofstream(c_ / "Cabs" / "win95_02.cab") << "MSCF";
        std::ofstream(c_ / "Cabs" / ".hidden.cab") << "MSCF";
        std::ofstream(c_ / "Cabs" / "readonly.cab") << "MSCF";
        // Write permission is dropped only after the file has its contents; FileExists must still
        // find a file that cannot be written to.
        fs::permissions(c_ / "Cabs" / "readonly.cab",
                        fs::perms::owner_read | fs::perms::group_read);
        // A FIFO is neither a regular file nor a folder, which gives FileExists a name that is
        // present on disk and must still be refused. A failure here fails the setup, and Qt Test
        // then runs none of the tests.
        QCOMPARE(::mkfifo((c_ / "Cabs" / "pipe.cab").c_str(), 0644), 0);
        // D: is mapped to a folder that is not created, so it is a known drive whose root is
        // missing; Q: in the rows below has no mapping at all.
        drive_.setMoreDrives("D=" + (c_ / "missing-root").string());
    }

    void directoryExists_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("folder") << "C:\\CABS" << true;
        QTest::newRow("folder with backslash") << "C:\\CABS\\" << true;
        QTest::newRow("native case") << "c:\\Cabs" << true;
        QTest::newRow("drive root") << "C:\\" << true;
        QTest::newRow("bare drive") << "C:" << false;
        QTest::newRow("file") << "C:\\CABS\\WIN95_02.CAB" << false;
        QTest::newRow("missing") << "C:\\OLD" << false;
        QTest::newRow("drive without root") << "D:\\" << false;
        QTest::newRow("unmapped drive") << "Q:\\CABS" << false;
        // The pattern would match Cabs if it were expanded, so the expected false means that
        // wildcards do not name a folder.
        QTest::newRow("wildcard") << "C:\\CA*" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("lone backslash") << "\\" << false;
    }
    void directoryExists() {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        // The handler answers Ok at once, so an unexpected message would be recorded in shown()
        // rather than wait for a click.
        MessageSeamScope seam([](const MessageRequest&) { return MessageAnswer::Ok; });
        QCOMPARE(DirectoryExists(path), exists);
        QVERIFY(seam.shown().empty());  // never talks to the user
    }

    void fileExists_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << "C:\\CABS\\WIN95_02.CAB" << true;
        QTest::newRow("read-only file") << "C:\\CABS\\READONLY.CAB" << true;
        // The file is on disk as .hidden.cab, so the leading dot alone must make the answer false.
        QTest::newRow("hidden file") << "C:\\CABS\\.HIDDEN.CAB" << false;
        QTest::newRow("system file (fifo)") << "C:\\CABS\\PIPE.CAB" << false;
        QTest::newRow("folder") << "C:\\CABS" << false;
        QTest::newRow("wildcard with matches") << "C:\\CABS\\*.CAB" << false;
        QTest::newRow("only spaces") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing") << "C:\\CABS\\NONE.CAB" << false;
    }
    void fileExists() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QCOMPARE(FileExists(name), exists);
    }

    void checkDirectoryTellsTheUser() {
        MessageSeamScope seam([](const MessageRequest&) { return MessageAnswer::Ok; });
        QVERIFY(!CheckDirectory("c:\\cabs\\old"));
        QCOMPARE(int(seam.shown().size()), 1);
        const MessageRequest& m = seam.shown().front();
        QCOMPARE(m.text, QString("Directory not found:\r\nC:\\CABS\\OLD\r\n\r\n"
                                 "Did you Remove that Directory or is it on Disk or CD ?"));
        QCOMPARE(m.title, DisplayName() + "...");
        QCOMPARE(m.icon, MessageIcon::Stop);
        QCOMPARE(m.buttons, MessageButtons::Ok);
        QCOMPARE(seam.beeps(), 1);

        // An existing folder must add no message, so the count stays at the one from the call
        // above.
        QVERIFY(CheckDirectory("C:\\CABS"));
        QCOMPARE(int(seam.shown().size()), 1);
    }

    void textOperations_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("base: name") << "base"
                                    << "WIN95_02.CAB"
                                    << "WIN95_02";
        QTest::newRow("base: path") << "base"
                                    << "C:\\CABS\\WIN95_02.CAB"
                                    << "WIN95_02";
        QTest::newRow("base: no extension") << "base"
                                            << "README"
                                            << "README";
        QTest::newRow("base: dotted folder") << "base"
                                             << "C:\\MY.DIR\\A.CAB"
                                             << "A";
        QTest::newRow("base: only extension") << "base"
                                              << ".CAB"
                                              << "";
        // The name is cut at its first dot, so A.B.CAB gives A and not A.B. The search has to
        // begin after the last backslash, or C:\MY.DIR\A.CAB would give MY.
        QTest::newRow("base: first dot") << "base"
                                         << "A.B.CAB"
                                         << "A";
        QTest::newRow("parent: file") << "parent"
                                      << "C:\\CABS\\WIN95_02.CAB"
                                      << "C:\\CABS";
        QTest::newRow("parent: in root") << "parent"
                                         << "C:\\WIN95_02.CAB"
                                         << "C:";
        QTest::newRow("parent: drive relative") << "parent"
                                                << "C:WIN95_02.CAB"
                                                << "C:";
        QTest::newRow("parent: bare name") << "parent"
                                           << "WIN95_02.CAB"
                                           << "";
        QTest::newRow("parent: bare drive") << "parent"
                                            << "C:"
                                            << "C:";
        // Only the text after the last backslash goes, which here is nothing, so the folder itself
        // comes back rather than its parent C:.
        QTest::newRow("parent: trailing backslash") << "parent"
                                                    << "C:\\CABS\\"
                                                    << "C:\\CABS";
        QTest::newRow("parent: root") << "parent"
                                      << "C:\\"
                                      << "C:";
        QTest::newRow("parent: empty") << "parent"
                                       << ""
                                       << "";
        QTest::newRow("add: drive") << "add"
                                    << "C:"
                                    << "C:\\";
        QTest::newRow("add: folder") << "add"
                                     << "C:\\CABS"
                                     << "C:\\CABS\\";
        QTest::newRow("add: root") << "add"
                                   << "C:\\"
                                   << "C:\\";
        QTest::newRow("add: empty") << "add"
                                    << ""
                                    << "\\";
    }
    void textOperations() {
        QFETCH(QString, op);
        QFETCH(QString, in);
        QFETCH(QString, out);
        const QString before = in;
        // An op other than base or parent falls through to AddBackslash, so a new operation needs
        // its own branch here.
        QString got = op == "base"     ? FileBaseName(in)
                      : op == "parent" ? ParentDirectory(in)
                                       : AddBackslash(in);
        QCOMPARE(got, out);
        QCOMPARE(in, before);
    }
};

QTEST_MAIN(TestPathHelpers)
#include "test_path_helpers.moc"
