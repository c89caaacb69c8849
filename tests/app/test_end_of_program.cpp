// The end of the real program while something holds it: a termination signal while the
// stop box of the start's own file is open, and a second signal while the end waits for a
// job's tool. Whatever happens, the settings are written and a later start finds no copy
// that swallows it: it becomes the first copy and shows its window.
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "outside_fixture.h"
#include "platform/single_instance.h"
#include "support/test_files.h"

using namespace brimlet;
using outside_test::Home;
using outside_test::q;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 30000;  // a limit for a slow machine, never a measure

// A running brimlet and what it has printed so far.
class Program {
public:
    explicit Program(const QProcessEnvironment& env) {
        p_.setProcessEnvironment(env);
        p_.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Program() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    bool start(const QStringList& arguments) {
        p_.start(BRIMLET_EXE, arguments);
        return p_.waitForStarted();
    }
    bool says(const char* text) { return (output_ += p_.readAll()).contains(text); }
    bool waitFor(const char* text) {
        QDeadlineTimer deadline(kWaitMs);
        while (!says(text) && !deadline.hasExpired())
            p_.waitForReadyRead(100);
        return says(text);
    }
    void signal(int number) { ::kill(pid_t(p_.processId()), number); }
    QProcess& process() { return p_; }
    const QByteArray& output() const { return output_; }

private:
    QProcess p_;
    QByteArray output_;
};

QByteArray settingsOf(const Home& home) {
    return QByteArray::fromStdString(
        testsupport::ReadBytes(home.config() / "brimlet" / "BRIMLET.INI"));
}

// Nothing listens on the single-instance socket of the home.
bool noCopyListens(const Home& home) {
    home.enter();
    QLocalSocket probe;
    probe.connectToServer(platform::SingleInstance::serverName());
    return !probe.waitForConnected(1000);
}

// A later start in the home is a first copy: it shows its window instead of handing over.
void laterStartIsTheFirstCopy(const Home& home) {
    Program later(home.environment());
    QVERIFY(later.start({}));
    QVERIFY2(later.waitFor("window shown"), later.output().constData());
    QVERIFY(!later.says("handed over"));
    later.signal(SIGTERM);
    QVERIFY(later.process().waitForFinished(kWaitMs));
    QCOMPARE(later.process().exitCode(), 0);
}

}  // namespace

class TestEndOfProgram : public QObject {
    Q_OBJECT

private slots:
    // `brimlet /no/such.cab` shows "Cannot open"; a signal while it is open closes it, and the
    // program unloads: status 0, the settings written, the socket gone.
    void signalWhileTheStartUpBoxIsOpen_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalWhileTheStartUpBoxIsOpen() {
        QFETCH(int, signalNumber);
        Home home;
        QVERIFY(!settingsOf(home).contains("SelectMode="));
        Program brimlet(home.environment());
        QVERIFY(brimlet.start({q(home.c() / "Disks" / "NONE.CAB")}));
        // Printed as the box is asked for; the signal waits in its pipe until a loop reads it.
        QVERIFY2(brimlet.waitFor("not opened"), brimlet.output().constData());
        brimlet.signal(signalNumber);
        QVERIFY2(brimlet.process().waitForFinished(kWaitMs), brimlet.output().constData());
        QCOMPARE(brimlet.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(brimlet.process().exitCode(), 0);
        QVERIFY2(settingsOf(home).contains("SelectMode=1"), settingsOf(home).constData());
        QVERIFY(noCopyListens(home));
        laterStartIsTheFirstCopy(home);
    }

    // A signal during a listing: the end waits for the tool, the settings are written at
    // once. A second signal then ends the program at once, as the signal does by default,
    // while the tool still waits.
    void secondSignalWhileTheEndWaits() {
        Home home;
        const QProcessEnvironment env = home.gatedEnvironment();
        const fs::path gate = home.gate();
        const fs::path started = home.started();
        QVERIFY(fs::is_fifo(gate));

        Program brimlet(env);
        QVERIFY(brimlet.start({q(home.c() / "Disks" / "SET_01.CAB")}));
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(started), kWaitMs);
        brimlet.signal(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(settingsOf(home).contains("SelectMode=1"), kWaitMs);
        QCOMPARE(brimlet.process().state(), QProcess::Running);  // the end waits for the tool
        brimlet.signal(SIGTERM);
        QVERIFY2(brimlet.process().waitForFinished(kWaitMs), brimlet.output().constData());
        QCOMPARE(brimlet.process().exitStatus(), QProcess::CrashExit);
        QCOMPARE(brimlet.process().exitCode(), int(SIGTERM));

        QVERIFY(settingsOf(home).contains("SelectMode=1"));
        laterStartIsTheFirstCopy(home);
        // The tool is never stopped by Brimlet: it goes on to its end once let through.
        const int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "go\n", 3), ssize_t(3));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestEndOfProgram)
#include "test_end_of_program.moc"
