// How much a started program may be given: the figures the limits come from, what one
// argument takes of them, and starts of a real program at the limits, which the kernel
// must take, and just past them, which it must refuse.
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <unistd.h>

#include <climits>

#include "platform/argument_limits.h"

using namespace brimlet::platform;

namespace {

constexpr qsizetype kPointer = qsizetype(sizeof(char*));
// The room kept for the program's path (argv[0] and the file name), its pointer and a page.
constexpr qsizetype reserve(qsizetype page) {
    return 2 * (PATH_MAX + 1) + kPointer + page;
}

const char* const kTrue = "/bin/true";

// Starts /bin/true with the arguments; true when it ran and ended with status 0.
bool starts(const QStringList& arguments) {
    QProcess p;
    p.start(kTrue, arguments);
    return p.waitForStarted() && p.waitForFinished() && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// Arguments of ASCII letters that take exactly `bytes` as ArgumentBytes counts them, none
// longer than `longest` bytes with its NUL.
QStringList argumentsTaking(qsizetype bytes, qsizetype longest) {
    QStringList out;
    const qsizetype full = longest - 1;  // letters of a full argument
    while (bytes >= full + 1 + kPointer + 1 + kPointer) {
        out << QString(full, u'a');
        bytes -= full + 1 + kPointer;
    }
    out << QString(bytes - 1 - kPointer, u'b');
    return out;
}

}  // namespace

class TestArgumentLimits : public QObject {
    Q_OBJECT

private slots:
    void fromTheSystemsFigures_data() {
        QTest::addColumn<long>("argMax");
        QTest::addColumn<long>("page");
        QTest::addColumn<qsizetype>("environment");
        QTest::addColumn<qsizetype>("total");
        QTest::addColumn<qsizetype>("perArgument");
        const long twoMb = 2L * 1024 * 1024;
        QTest::newRow("8 MB stack") << twoMb << 4096L << qsizetype(3000)
                                    << qsizetype(twoMb - 3000 - reserve(4096)) << qsizetype(131072);
        QTest::newRow("unknown: the kernel's least")
            << -1L << 4096L << qsizetype(0) << qsizetype(131072 - reserve(4096))
            << qsizetype(131072);
        QTest::newRow("small stack: the kernel's least")
            << 16384L << 4096L << qsizetype(0) << qsizetype(131072 - reserve(4096))
            << qsizetype(131072);
        QTest::newRow("unlimited stack: the kernel's most")
            << LONG_MAX / 4 << 4096L << qsizetype(100) << qsizetype(6291456 - 100 - reserve(4096))
            << qsizetype(131072);
        QTest::newRow("64 KB pages") << twoMb << 65536L << qsizetype(0)
                                     << qsizetype(twoMb - reserve(65536)) << qsizetype(2097152);
        QTest::newRow("an environment that fills it")
            << twoMb << 4096L << qsizetype(twoMb) << qsizetype(0) << qsizetype(131072);
    }
    void fromTheSystemsFigures() {
        QFETCH(long, argMax);
        QFETCH(long, page);
        QFETCH(qsizetype, environment);
        QFETCH(qsizetype, total);
        QFETCH(qsizetype, perArgument);
        const ArgumentLimits limits = ArgumentLimitsFrom(argMax, page, environment);
        QCOMPARE(limits.total, total);
        QCOMPARE(limits.perArgument, perArgument);
    }

    // The UTF-8 bytes the program gets, its NUL and its pointer.
    void argumentBytes_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<qsizetype>("utf8");
        QTest::newRow("empty") << QString() << qsizetype(0);
        QTest::newRow("ASCII") << "README.TXT" << qsizetype(10);
        QTest::newRow("two-byte") << QString::fromUtf8("\u00DCBER.TXT") << qsizetype(9);
        QTest::newRow("three-byte") << QString::fromUtf8("\u20AC") << qsizetype(3);
        QTest::newRow("surrogate pair") << QString::fromUtf8("\U0001F600.TXT") << qsizetype(8);
        const QString lone(QChar(0xD800));  // written as Qt writes it
        QTest::newRow("lone surrogate") << lone << lone.toUtf8().size();
    }
    void argumentBytes() {
        QFETCH(QString, argument);
        QFETCH(qsizetype, utf8);
        QCOMPARE(argument.toUtf8().size(), utf8);
        QCOMPARE(ArgumentBytes(argument), utf8 + 1 + kPointer);
        QVERIFY(ArgumentFits(argument, {0, utf8 + 1}));
        QVERIFY(!ArgumentFits(argument, {0, utf8}));
    }

    // This process's figures, with the environment as it stands: a variable set counts.
    void fromThisProcess() {
        auto environmentBytes = [] {
            qsizetype bytes = 0;
            for (const QString& e : QProcessEnvironment::systemEnvironment().toStringList())
                bytes += e.toUtf8().size() + 1 + kPointer;
            return bytes;
        };
        QCOMPARE(EnvironmentBytes(), environmentBytes());
        const qsizetype before = EnvironmentBytes();
        qputenv("BRIMLET_TEST_PADDING", QByteArray(10000, 'p'));
        QCOMPARE(EnvironmentBytes(),
                 before + qsizetype(sizeof "BRIMLET_TEST_PADDING=") + 10000 + kPointer);
        const ArgumentLimits limits = StartArgumentLimits();
        const ArgumentLimits expected =
            ArgumentLimitsFrom(sysconf(_SC_ARG_MAX), sysconf(_SC_PAGESIZE), environmentBytes());
        qunsetenv("BRIMLET_TEST_PADDING");
        QCOMPARE(limits.total, expected.total);
        QCOMPARE(limits.perArgument, expected.perArgument);
    }

    // The kernel takes arguments that use the whole room, and one argument as long as one
    // may be; it refuses one byte more for an argument, and arguments of the whole limit.
    void aRealStart_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("started");
        QTest::newRow("the whole room") << 0 << true;
        QTest::newRow("one argument as long as one may be") << 1 << true;
        QTest::newRow("one argument a byte longer") << 2 << false;
        QTest::newRow("the system's figure itself, with no room kept") << 3 << false;
    }
    void aRealStart() {
        QFETCH(int, which);
        QFETCH(bool, started);
        const ArgumentLimits limits = StartArgumentLimits();
        QVERIFY(limits.total > limits.perArgument);
        QStringList arguments;
        switch (which) {
            case 0:
                arguments = argumentsTaking(limits.total, limits.perArgument);
                break;
            case 1:
                arguments = {QString(limits.perArgument - 1, u'a')};
                break;
            case 2:
                arguments = {QString(limits.perArgument, u'a')};
                break;
            default:
                arguments = argumentsTaking(sysconf(_SC_ARG_MAX), limits.perArgument);
                break;
        }
        qsizetype bytes = 0;
        for (const QString& a : arguments)
            bytes += ArgumentBytes(a);
        if (which == 0)
            QCOMPARE(bytes, limits.total);
        QCOMPARE(starts(arguments), started);
    }
};

QTEST_GUILESS_MAIN(TestArgumentLimits)
#include "test_argument_limits.moc"
