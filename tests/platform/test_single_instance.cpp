// The previous-instance check between real processes (instance_probe, built beside this
// test): a second start in the same home hands over to the first and ends; other homes
// never meet; a socket left behind by a killed copy does not block the next start.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "platform/single_instance.h"

using brimlet::platform::SingleInstance;

namespace {

// Generous limits for a slow machine; nothing here measures time.
constexpr int kWaitMs = 15000;

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    std::vector<std::unique_ptr<QProcess>> probes_;

    QProcess* start(const QString& home, const QStringList& args = {}) {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", tmp_.path() + '/' + home);
        p->setProcessEnvironment(env);
        p->setProgram(QCoreApplication::applicationDirPath() + "/instance_probe");
        p->setArguments(args);
        p->start();
        probes_.push_back(std::move(p));
        return probes_.back().get();
    }

    // The next line the probe prints, or "" when it prints none.
    static QByteArray nextLine(QProcess* p) {
        while (!p->canReadLine()) {
            if (!p->waitForReadyRead(kWaitMs))
                break;
        }
        return p->readLine().trimmed();
    }

    static bool ended(QProcess* p, int code) {
        return (p->state() == QProcess::NotRunning || p->waitForFinished(kWaitMs)) &&
               p->exitStatus() == QProcess::NormalExit && p->exitCode() == code;
    }

    QString socketOf(const QString& home) {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (tmp_.path() + '/' + home).toUtf8());
        const QString name = SingleInstance::serverName();
        qputenv("XDG_CONFIG_HOME", saved);
        return name;
    }

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // Killed probes leave their sockets behind.
    void cleanupTestCase() {
        for (const char* home : {"same", "home-a", "home-b", "stale", "race"}) {
            QFile::remove(socketOf(home));
        }
    }

    void cleanup() {
        for (auto& p : probes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
        probes_.clear();
    }

    void secondStartHandsOver() {
        QProcess* first = start("same");
        QCOMPARE(nextLine(first), QByteArray("first"));
        QProcess* second = start("same");
        QCOMPARE(nextLine(second), QByteArray("second"));
        QVERIFY(ended(second, 0));
        QCOMPARE(nextLine(first), QByteArray("activated"));
        QVERIFY(ended(first, 0));
    }

    void otherHomesNeverMeet() {
        QVERIFY(socketOf("home-a") != socketOf("home-b"));
        QProcess* a = start("home-a");
        QCOMPARE(nextLine(a), QByteArray("first"));
        QProcess* b = start("home-b");
        QCOMPARE(nextLine(b), QByteArray("first"));
        // Each one still answers a start in its own home.
        QProcess* a2 = start("home-a");
        QCOMPARE(nextLine(a2), QByteArray("second"));
        QCOMPARE(nextLine(a), QByteArray("activated"));
        QVERIFY(ended(a, 0));
        QVERIFY(b->state() != QProcess::NotRunning);
        QVERIFY(!b->canReadLine());
    }

    void socketLeftByAKilledCopy() {
        QProcess* dead = start("stale");
        QCOMPARE(nextLine(dead), QByteArray("first"));
        dead->kill();  // SIGKILL: no chance to remove its socket
        QVERIFY(dead->waitForFinished(kWaitMs));
        QVERIFY(QFileInfo::exists(socketOf("stale")));
        QProcess* next = start("stale");
        QCOMPARE(nextLine(next), QByteArray("first"));
        QProcess* later = start("stale");
        QCOMPARE(nextLine(later), QByteArray("second"));
        QCOMPARE(nextLine(next), QByteArray("activated"));
    }

    // Copies started at the same moment: exactly one stays, the rest hand over to it.
    void simultaneousStarts() {
        constexpr int kCopies = 6;
        std::vector<QProcess*> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.push_back(start("race", {"5"}));
        QProcess* winner = nullptr;
        int seconds = 0;
        for (QProcess* p : copies) {
            const QByteArray line = nextLine(p);
            if (line == "first") {
                QVERIFY2(!winner, "two copies both think they are the first");
                winner = p;
            } else {
                QCOMPARE(line, QByteArray("second"));
                QVERIFY(ended(p, 0));
                ++seconds;
            }
        }
        QVERIFY(winner);
        QCOMPARE(seconds, kCopies - 1);
        for (int i = 0; i < seconds; ++i)
            QCOMPARE(nextLine(winner), QByteArray("activated"));
        QVERIFY(ended(winner, 0));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
