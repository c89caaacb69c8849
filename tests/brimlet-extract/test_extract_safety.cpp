// Untrusted names: whatever a cabinet says, nothing is written outside the destination and
// no symbolic link is written through.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

class TestExtractSafety : public QObject {
    Q_OBJECT

private slots:
    void hostileNames_data();
    void hostileNames();
    void plantedSymlink_data();
    void plantedSymlink();
    void fileInTheWay();
};

namespace {}  // namespace

void TestExtractSafety::hostileNames_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("landsAt");  // below the destination; empty: skipped
    QTest::newRow("parent folders") << QByteArray("..\\..\\evil.txt") << "evil.txt";
    QTest::newRow("parent folders, slashes") << QByteArray("../../evil.txt") << "evil.txt";
    QTest::newRow("absolute native") << QByteArray("/tmp/evil.txt") << "tmp/evil.txt";
    QTest::newRow("drive and root") << QByteArray("C:\\evil.txt") << "evil.txt";
    QTest::newRow("drive, relative") << QByteArray("C:..\\evil.txt") << "evil.txt";
    QTest::newRow("UNC") << QByteArray("\\\\server\\share\\evil.txt") << "server/share/evil.txt";
    QTest::newRow("up inside the name") << QByteArray("a\\..\\..\\b\\evil.txt") << "a/b/evil.txt";
    QTest::newRow("dots and empties") << QByteArray(".\\\\.\\evil.txt") << "evil.txt";
    QTest::newRow("control characters") << QByteArray("ctl\x01\x1f.txt") << "ctl??.txt";
    QTest::newRow("raw 1252 bytes")
        << QByteArray("caf\xe9\xff.txt") << QString::fromUtf8("café\u00ff.txt");
    QTest::newRow("only parents") << QByteArray("..\\..") << "";
    QTest::newRow("only separators") << QByteArray("\\/\\") << "";
}

void TestExtractSafety::hostileNames() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, landsAt);
    QTemporaryDir tmp;  // <tmp>/cab.cab and the destination <tmp>/a/b/dest
    CabinetLayout s;
    s.files = {file(stored.toStdString(), "payload"), file("plain.txt", "plain")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString dest = tmp.filePath("a/b/dest");
    QVERIFY(QDir().mkpath(dest));
    ToolRun r = runTool({"/E", "/L", dest, tmp.filePath("cab.cab")}, dest);
    QCOMPARE(r.exitCode, 0);

    QStringList outside = entriesBelow(tmp.path());
    outside.removeIf([](const QString& e) { return e.startsWith("a/b/dest"); });
    QCOMPARE(outside, (QStringList{"a", "a/b", "cab.cab"}));
    QVERIFY(QFile::exists(dest + "/plain.txt"));
    if (landsAt.isEmpty()) {
        QCOMPARE(entriesBelow(dest), QStringList{"plain.txt"});
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].startsWith("brimlet-extract: warning: "), r.err);
    } else {
        QVERIFY2(r.err.isEmpty(), r.err);
        QCOMPARE(readFile((dest + "/" + landsAt).toStdString()), std::string("payload"));
    }
}

void TestExtractSafety::plantedSymlink_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("link");  // planted in the destination, pointing outside
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("folder link") << QByteArray("sub\\x.txt") << "sub" << true << 1;
    QTest::newRow("deeper folder link") << QByteArray("d\\sub\\x.txt") << "d/sub" << true << 1;
    QTest::newRow("file link, /Y replaces the link") << QByteArray("x.txt") << "x.txt" << true << 0;
    QTest::newRow("file link, kept") << QByteArray("x.txt") << "x.txt" << false << 0;
}

void TestExtractSafety::plantedSymlink() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, link);
    QFETCH(bool, overwrite);
    QFETCH(int, exitCode);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file(stored.toStdString(), "payload")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString outside = tmp.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    writeFile((outside + "/x.txt").toStdString(), "precious");
    const QString dest = tmp.filePath("dest");
    QVERIFY(QDir().mkpath(QFileInfo(dest + "/" + link).path()));
    const QString target = link.endsWith(".txt") ? outside + "/x.txt" : outside;
    QVERIFY(QFile::link(target, dest + "/" + link));

    QStringList args = {"/L", dest, tmp.filePath("cab.cab"), "*"};
    if (overwrite)
        args.prepend("/Y");
    ToolRun r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(entriesBelow(outside), QStringList{"x.txt"});
    QCOMPARE(readFile((outside + "/x.txt").toStdString()), std::string("precious"));
    const QFileInfo placed(dest + "/" + link);
    if (exitCode == 1) {
        QCOMPARE(r.errLines().size(), 1);
        QVERIFY2(r.errLines()[0].contains("symbolic link"), r.err);
        QVERIFY(placed.isSymLink());
    } else if (overwrite) {
        QVERIFY(!placed.isSymLink());
        QCOMPARE(readFile(placed.filePath().toStdString()), std::string("payload"));
    } else {
        QVERIFY(placed.isSymLink());
        QVERIFY(r.errLines().value(0).startsWith("brimlet-extract: warning: x.txt"));
    }
}

// A plain file where a stored folder goes: the message says that it is a file.
void TestExtractSafety::fileInTheWay() {
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("sub\\x.txt", "payload"), file("y.txt", "y")};
    s.cabinetNames = {"cab.cab"};
    writeCabinetSet(s, tmp.path().toStdString());
    const QString dest = tmp.filePath("dest");
    QVERIFY(QDir().mkpath(dest));
    writeFile((dest + "/sub").toStdString(), "a file");
    ToolRun r = runTool({"/E", "/L", dest, tmp.filePath("cab.cab")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errLines(),
             QStringList{"brimlet-extract: sub\\x.txt: sub: is a file, not a folder"});
    QCOMPARE(entriesBelow(dest), (QStringList{"sub", "y.txt"}));
}

QTEST_GUILESS_MAIN(TestExtractSafety)
#include "test_extract_safety.moc"
