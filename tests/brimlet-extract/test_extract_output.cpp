// What a run needs of the process: a working folder too deep for a path.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "extract_fixture.h"

using namespace cabwriter;
using namespace extracttest;

class TestExtractOutput : public QObject {
    Q_OBJECT

private slots:
    void deepWorkingFolder_data();
    void deepWorkingFolder();
};

namespace {

// Removes everything below the open folder `dir`, by descriptor: paths would be too long.
void removeBelow(int dir) {
    DIR* d = fdopendir(dup(dir));
    if (!d)
        return;
    for (dirent* e; (e = readdir(d));) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0) {
                removeBelow(sub);
                close(sub);
            }
            unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dir, name.c_str(), 0);
        }
    }
    closedir(d);
}

std::string readAt(int dir, const char* path) {
    const int fd = openat(dir, path, O_RDONLY);
    std::string bytes;
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
        bytes.append(buf, size_t(n));
    if (fd >= 0)
        close(fd);
    return bytes;
}

}  // namespace

// The working folder lies deeper than a path may be long (4,096 bytes): a destination and a
// cabinet given relative to it are still found and written.
void TestExtractOutput::deepWorkingFolder_data() {
    QTest::addColumn<QStringList>("args");  // "CAB" stands for the cabinet's full path
    QTest::addColumn<QString>("landsAt");   // below the working folder
    QTest::newRow("/L .") << QStringList{"/E", "/L", ".", "CAB"} << "x/y.txt";
    QTest::newRow("no /L") << QStringList{"/E", "CAB"} << "x/y.txt";
    QTest::newRow("relative /L") << QStringList{"/E", "/L", "out/new", "CAB"} << "out/new/x/y.txt";
    QTest::newRow("relative cabinet") << QStringList{"/E", "deep.cab"} << "x/y.txt";
}

void TestExtractOutput::deepWorkingFolder() {
    QFETCH(QStringList, args);
    QFETCH(QString, landsAt);
    QTemporaryDir tmp;
    CabinetLayout s;
    s.files = {file("x\\y.txt", "deep payload")};
    const std::string cab = buildCabinet(s);
    writeFile(tmp.filePath("deep.cab").toStdString(), cab);
    const int top = open(qPrintable(tmp.path()), O_RDONLY | O_DIRECTORY);
    QVERIFY(top >= 0);
    int deep = dup(top);
    for (int level = 0; level < 24; ++level) {  // 24 x 201 bytes
        const std::string name = std::string(200, 'd') + char('a' + level);
        QVERIFY(mkdirat(deep, name.c_str(), 0755) == 0);
        const int next = openat(deep, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(deep);
        deep = next;
        QVERIFY(deep >= 0);
    }
    const int copy = openat(deep, "deep.cab", O_WRONLY | O_CREAT, 0644);
    QCOMPARE(write(copy, cab.data(), cab.size()), ssize_t(cab.size()));
    close(copy);
    args.replaceInStrings("CAB", tmp.filePath("deep.cab"));
    ChildSettings child;
    child.workDirFd = deep;
    ToolRun r = runTool(child, args);
    const std::string landed = readAt(deep, qPrintable(landsAt));
    close(deep);
    removeBelow(top);
    close(top);
    QVERIFY2(r.err.isEmpty(), r.err.right(300));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(landed, std::string("deep payload"));
}

QTEST_GUILESS_MAIN(TestExtractOutput)
#include "test_extract_output.moc"
