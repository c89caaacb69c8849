// Jobs of the real program on a real X server (Xvfb, with openbox as the window manager),
// started with a file on its command line and driven by mouse from outside, on cabinets made
// on the spot:
// - a stored name holding '?' extracts that entry only, into the destination folder as the
//   chooser spells it while a folder of the same name in upper case exists;
// - a cabinet in a folder whose name holds a line break runs nothing but a stop box;
// - the window manager's close button during a long list read, and a second Read during it;
// - the window manager's close while a modal window is open, and the main window destroyed by
//   another X client.
// The program ends with status 0 and its settings written. Skips when Xvfb, xdotool, xprop,
// openbox or wmctrl is missing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <signal.h>

#include "cabwriter/cab_writer.h"
#include "support/test_files.h"
#include "support/x_session.h"

using testsupport::WriteFile;

namespace {

const QString kBrimlet = QStringLiteral(BRIMLET_EXE);
const QString kTool = QStringLiteral(BRIMLET_EXTRACT_TOOL);
constexpr int kWaitMs = testsupport::XSession::kWaitMs;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Points of the main window (pixels from its top left).
const QPoint kFirstFileRow(153 + 40, 181 + 8);
const QPoint kFirstChooserRow(153 + 40, 67 + 8);
const QPoint kReadButton(501, 147);
const QPoint kExtractButton(501, 286);

}  // namespace

class TestRealWindowJobs : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    testsupport::XSession x_;
    QProcess wm_;
    QProcess brimlet_;
    QByteArray output_;

    QString c(const QString& rel) const { return root_.path() + "/c/" + rel; }

    // Starts brimlet (with `file` unless empty) and the given settings, and waits for its
    // main window.
    QPoint start(const QString& file, const QByteArray& settings) {
        QDir(root_.path() + "/cfg").removeRecursively();
        WriteFile(root_.path() + "/cfg/brimlet/BRIMLET.INI", settings);
        QProcessEnvironment env =
            x_.programEnvironment(root_.path(), root_.path() + "/cfg", "C=" + c("") + ";Z=/");
        env.insert("BRIMLET_EXTRACT", kTool);
        env.insert("QT_LOGGING_RULES", "brimlet.open.info=true");
        brimlet_.setProcessEnvironment(env);
        brimlet_.setProcessChannelMode(QProcess::MergedChannels);
        output_.clear();
        brimlet_.start(kBrimlet, file.isEmpty() ? QStringList() : QStringList{file});
        if (!brimlet_.waitForStarted())
            return {};
        const QString main = x_.waitForWindow("^Brimlet Extractor$");
        if (main.isEmpty())
            return {};
        // The window manager has it once wmctrl lists it.
        x_.waitUntil([&] { return x_.run("wmctrl", {"-l"}).contains("Brimlet Extractor"); });
        return x_.originOf(main);
    }
    QByteArray output() { return output_ += brimlet_.readAll(); }
    // The close button of the window manager on the main window.
    void closeMainWindow() { x_.run("wmctrl", {"-c", "Brimlet Extractor"}); }
    // Lets the program run in steps of a few milliseconds, stopped (SIGSTOP) in between,
    // until the X server shows its progress window; then leaves it stopped, its read under
    // way. A read of the test's list takes a hundred steps and more, so the hold comes
    // early in it whatever the machine's speed. False when no progress window came.
    bool holdWithProgressShown(pid_t pid) {
        for (int step = 0; step < 2000; ++step) {
            if (::kill(pid, SIGSTOP) != 0 || !waitUntilStopped(pid))
                return false;
            if (!x_.gone("^Brimlet\\.\\.\\.$"))
                return true;
            ::kill(pid, SIGCONT);
            QThread::usleep(2000);
        }
        return false;
    }
    static bool waitUntilStopped(pid_t pid) {
        const QString statPath = QStringLiteral("/proc/%1/stat").arg(pid);
        for (int i = 0; i < 10000; ++i) {
            QFile stat(statPath);
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            // The state follows the command's closing parenthesis.
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            if (close >= 0 && close + 2 < text.size() && text[close + 2] == 'T')
                return true;
            QThread::usleep(100);
        }
        return false;
    }
    void checkEndedWithSettings() {
        QVERIFY2(brimlet_.waitForFinished(kWaitMs), output().constData());
        QCOMPARE(brimlet_.exitStatus(), QProcess::NormalExit);
        QVERIFY2(brimlet_.exitCode() == 0, output().constData());
        QVERIFY(readFile(root_.path() + "/cfg/brimlet/BRIMLET.INI").contains("SelectMode="));
    }

private slots:
    void initTestCase() {
        if (const QString why = testsupport::XSession::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        for (const char* program : {"openbox", "wmctrl"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed").arg(program)));
        }
        QVERIFY(root_.isValid());
        QVERIFY(x_.start());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x_.display());
        wm_.setProcessEnvironment(env);
        wm_.start("openbox", {});
        QVERIFY(wm_.waitForStarted());
        QVERIFY(x_.waitUntil([&] { return !x_.run("wmctrl", {"-m"}).isEmpty(); }));
        QVERIFY(QDir().mkpath(c("lists")));
    }
    void cleanup() {
        if (brimlet_.state() != QProcess::NotRunning) {
            brimlet_.kill();
            brimlet_.waitForFinished();
        }
    }
    void cleanupTestCase() {
        if (wm_.state() != QProcess::NotRunning) {
            wm_.terminate();
            wm_.waitForFinished();
        }
    }

    // One row, "file?.txt", clicked and extracted: "fileA.txt" beside it in the destination
    // keeps its bytes, and the files land in "Out", not in "OUT".
    void storedWildcardIntoFolderOfItsCase() {
        cabwriter::CabinetLayout layout;
        layout.files.push_back({"file?.txt", "the one asked for"});
        layout.files.push_back({"fileA.txt", "from the cabinet"});
        WriteFile(c("cabs/WILD.CAB"), QByteArray::fromStdString(cabwriter::buildCabinet(layout)));
        WriteFile(c("Out/fileA.txt"), "precious");
        QVERIFY(QDir().mkpath(c("OUT")));
        const QPoint origin = start("C:\\cabs\\WILD.CAB",
                                    "[Paths]\r\nCABListFiles=C:\\lists\r\nExtractTo=C:\\Out\r\n");
        QVERIFY2(!origin.isNull(), output().constData());
        QVERIFY2(x_.waitUntil([&] { return output().contains("opened"); }), output().constData());

        x_.click(origin + kFirstFileRow);
        x_.click(origin + kExtractButton);
        QVERIFY2(x_.waitUntil([&] { return QFile::exists(c("Out/file?.txt")); }),
                 x_.visibleWindows());
        QVERIFY(x_.waitUntil([&] { return x_.gone("^Brimlet\\.\\.\\.$"); }));
        QCOMPARE(readFile(c("Out/file?.txt")), QByteArray("the one asked for"));
        QCOMPARE(readFile(c("Out/fileA.txt")), QByteArray("precious"));
        QVERIFY(QDir(c("OUT")).isEmpty());
        closeMainWindow();
        checkEndedWithSettings();
    }

    // A cabinet in "C:\dl\evil<LF>sub" with an executable "C:\dl\evil": Read CAB Directory
    // shows a stop box, and nothing is written or run.
    void lineBreakInTheCabinetFolder() {
        cabwriter::CabinetLayout layout;
        layout.files.push_back({"a.txt", "a"});
        WriteFile(c("dl/evil\nsub/A.CAB"),
                  QByteArray::fromStdString(cabwriter::buildCabinet(layout)));
        WriteFile(c("dl/evil"), "#!/bin/sh\n: > '" + c("ran").toUtf8() + "'\n", true);
        const QPoint origin =
            start(c("dl/evil\nsub/A.CAB"), "[Paths]\r\nCABListFiles=C:\\lists\r\n");
        QVERIFY2(!origin.isNull(), output().constData());
        // The Read button was pressed (the file was chosen), and the job refused the path.
        QVERIFY2(x_.waitUntil([&] { return output().contains("opening"); }), output().constData());
        const QString box = x_.waitForWindow("^Brimlet\\.\\.\\.$");
        QVERIFY2(!box.isEmpty(), x_.visibleWindows());
        x_.xdotool({"windowfocus", "--sync", box});
        x_.key("Return");
        QVERIFY(x_.waitUntil([&] { return x_.gone("^Brimlet\\.\\.\\.$"); }));
        QVERIFY(!QFile::exists(c("ran")));
        QVERIFY(!QFile::exists(c("lists/brimrun.bat")));
        closeMainWindow();
        checkEndedWithSettings();
        QVERIFY(!QFile::exists(c("ran")));
    }

    // The window manager's close on the main window while a modal window is open over it
    // (Qt itself drops such a close): the modal window closes, and the program ends with its
    // settings written.
    void closeWhileAModalWindowIsOpen_data() {
        QTest::addColumn<QString>("modal");
        QTest::newRow("stop box of the start's file") << "stop box";
        QTest::newRow("about window") << "about";
    }
    void closeWhileAModalWindowIsOpen() {
        QFETCH(QString, modal);
        const bool box = modal == u"stop box";
        const QPoint origin = start(box ? QString("C:\\cabs\\NONE.CAB") : QString(),
                                    "[Paths]\r\nCABListFiles=C:\\lists\r\n");
        QVERIFY2(!origin.isNull(), output().constData());
        if (!box) {
            x_.click(origin + kFirstChooserRow);  // the main window active
            x_.key("F1");
        }
        const QString title = box ? "^Brimlet\\.\\.\\.$" : "^ About\\.\\.\\.$";
        QVERIFY2(!x_.waitForWindow(title).isEmpty(), x_.visibleWindows());
        closeMainWindow();
        checkEndedWithSettings();
    }

    // The main window destroyed by another X client (xdotool windowclose): the program ends
    // with its settings written instead of living on without a window.
    void mainWindowDestroyedByAnotherClient() {
        const QPoint origin = start(QString(), "[Paths]\r\nCABListFiles=C:\\lists\r\n");
        QVERIFY2(!origin.isNull(), output().constData());
        x_.xdotool({"windowclose", x_.waitForWindow("^Brimlet Extractor$")});
        checkEndedWithSettings();
    }

    // The close button while a long list file is read: the read ends as on Abort and the
    // program ends. A second Read during the read does nothing; the read ends with its rows.
    void duringALongRead_data() {
        QTest::addColumn<bool>("close");
        QTest::newRow("close button") << true;
        QTest::newRow("second Read") << false;
    }
    void duringALongRead() {
        QFETCH(bool, close);
        QFile list(c("lists/long.ccf"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("99999 C:\\CABS\\BIG.CAB\r\nCabinet BIG.CAB\r\n");
        for (int i = 0; i < 2000000; ++i)
            list.write("file" + QByteArray::number(i) + ".txt\t0\r\n");
        list.close();
        // The list file chosen in the window and Read pressed, as the user does.
        const QPoint origin = start(QString(),
                                    "[Paths]\r\nCABListFiles=C:\\lists\r\n"
                                    "[Settings]\r\nFileType=1\r\n");
        QVERIFY2(!origin.isNull(), output().constData());
        x_.click(origin + kFirstChooserRow);
        // The program is held with its read under way, so that the close or the click
        // reaches it during the read however fast the machine reads: it is queued for the
        // program and taken between two slices of the read once it goes on.
        const auto pid = pid_t(brimlet_.processId());
        x_.click(origin + kReadButton);
        QVERIFY2(holdWithProgressShown(pid), x_.visibleWindows());
        if (close)
            closeMainWindow();
        else
            x_.click(origin + kReadButton);
        QVERIFY2(!x_.gone("^Brimlet\\.\\.\\.$"), "the read ended while the program was held");
        QCOMPARE(::kill(pid, SIGCONT), 0);
        if (close) {
            checkEndedWithSettings();
            return;
        }
        QVERIFY(x_.waitUntil([&] { return x_.gone("^Brimlet\\.\\.\\.$"); }, 60000));
        // A second read would show its progress window again.
        QVERIFY2(!x_.waitUntil([&] { return !x_.gone("^Brimlet\\.\\.\\.$"); }, 1500),
                 "the second Read started a second read");
        QCOMPARE(brimlet_.state(), QProcess::Running);
        closeMainWindow();
        checkEndedWithSettings();
    }
};

QTEST_GUILESS_MAIN(TestRealWindowJobs)
#include "test_real_window_jobs.moc"
