// The real program on a real X server (Xvfb), driven by keyboard and mouse from outside
// (xdotool) with a cabinet made on the spot: every window's title as the X server has it
// (_NET_WM_NAME, read with xprop) is exactly its caption, and Enter on a focused push button
// presses that button. Skips when Xvfb, xprop or xdotool is missing.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "cabwriter/cab_writer.h"
#include "support/test_files.h"
#include "support/x_session.h"

using testsupport::WriteFile;

namespace {

const QString kBrimlet = QStringLiteral(BRIMLET_EXE);
const QString kTool = QStringLiteral(BRIMLET_EXTRACT_TOOL);
constexpr int kWaitMs = testsupport::XSession::kWaitMs;

}  // namespace

class TestRealWindow : public QObject {
    Q_OBJECT

    QTemporaryDir root_;
    testsupport::XSession x_;
    QProcess brimlet_;
    QPoint origin_;  // the main window's top left on the screen

    QString c(const QString& rel) const { return root_.path() + '/' + rel; }

    // A point of the main window on the screen.
    QPoint at(QPoint inWindow) const { return origin_ + inWindow; }

private slots:
    void initTestCase() {
        if (const QString why = testsupport::XSession::skipReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(root_.isValid());
        QVERIFY(x_.start());

        cabwriter::CabinetLayout layout;
        layout.files.push_back({"readme.txt", "hello\r\n"});
        layout.files.push_back({"setup.ini", "[setup]\r\n"});
        WriteFile(c("c/cabs/A.CAB"), QByteArray::fromStdString(cabwriter::buildCabinet(layout)));
        QVERIFY(QDir().mkpath(c("c/lists")));
        QVERIFY(QDir().mkpath(c("c/out")));
        WriteFile(c("cfg/brimlet/BRIMLET.INI"),
                  "[Paths]\r\nCABFiles=C:\\cabs\r\nCABListFiles=C:\\lists\r\n"
                  "ExtractTo=C:\\out\r\n[Settings]\r\nShowDOSCab=1\r\n");
        // The cabinet tool waits for a sign, so that the job's windows can be looked at.
        WriteFile(c("slow-tool"),
                  "#!/bin/sh\nwhile [ ! -e '" + c("release").toUtf8() +
                      "' ]; do sleep 0.05; done\nexec '" + kTool.toUtf8() + "' \"$@\"\n",
                  true);

        QProcessEnvironment env =
            x_.programEnvironment(root_.path(), c("cfg"), "C=" + c("c") + ";Z=/");
        env.insert("BRIMLET_EXTRACT", c("slow-tool"));
        env.insert("PATH", c("no-programs"));  // no file manager: the file-list viewer
        brimlet_.setProcessEnvironment(env);
        brimlet_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        brimlet_.start(kBrimlet, {});
        QVERIFY(brimlet_.waitForStarted());
    }

    void cleanupTestCase() {
        if (brimlet_.state() != QProcess::NotRunning) {
            brimlet_.kill();
            brimlet_.waitForFinished();
        }
    }

    // One walk through the program, in order.
    void titlesAndEnterOnTheRealWindow() {
        const QString main = x_.waitForWindow("^Brimlet Extractor$");
        QVERIFY2(!main.isEmpty(), "^Brimlet Extractor$");
        QCOMPARE(x_.netWmName(main), QString("Brimlet Extractor"));
        origin_ = x_.originOf(main);
        x_.xdotool({"windowfocus", "--sync", main});

        // Enter on the focused About button opens the about window.
        x_.focusByMouse(at({501, 193}));
        x_.key("Return");
        const QString about = x_.waitForWindow("About\\.\\.\\.");
        QVERIFY2(!about.isEmpty(), "About\\.\\.\\.");
        QCOMPARE(x_.netWmName(about), QString(" About..."));
        x_.key("Escape");
        QVERIFY2(x_.waitUntil([&] { return x_.gone("About\\.\\.\\."); }), x_.visibleWindows());

        // The file-list viewer (no file manager on the PATH), from the right mouse button.
        x_.click(at({364, 113}), 3);
        const QString viewer = x_.waitForWindow("^Brimlet$");
        QVERIFY2(!viewer.isEmpty(), "^Brimlet$");
        QCOMPARE(x_.netWmName(viewer), QString("Brimlet"));
        x_.key("Escape");
        QVERIFY2(x_.waitUntil([&] { return x_.gone("^Brimlet$"); }), x_.visibleWindows());

        // A double click on the cabinet asks first, then reads it with the console shown.
        x_.click(at({153 + 30, 67 + 8}), 1, 2);
        const QString question = x_.waitForWindow("^Brimlet\\.\\.\\.");
        QVERIFY2(!question.isEmpty(), "^Brimlet\\.\\.\\.");
        QCOMPARE(x_.netWmName(question), QString("Brimlet..."));
        x_.xdotool({"windowfocus", "--sync", question});
        x_.key("Return");
        const QString console = x_.waitForWindow("brimrun\\.bat");
        QVERIFY2(!console.isEmpty(), "brimrun\\.bat");
        QCOMPARE(x_.netWmName(console), QString("C:\\lists\\brimrun.bat"));
        const QString progress = x_.waitForWindow("^Brimlet\\.\\.\\.");
        QVERIFY2(!progress.isEmpty(), "^Brimlet\\.\\.\\.");
        QCOMPARE(x_.netWmName(progress), QString("Brimlet..."));
        WriteFile(c("release"), "");
        QVERIFY2(
            x_.waitUntil([&] { return x_.gone("^Brimlet\\.\\.\\.") && x_.gone("brimrun\\.bat"); }),
            x_.visibleWindows());
        QVERIFY(x_.waitUntil([&] { return QFile::exists(c("c/lists/A.ccf")); }));

        // Enter on the focused Exit button ends the program; the default button (Read, after
        // the click in the file chooser) is not pressed.
        x_.xdotool({"windowfocus", "--sync", main});
        x_.focusByMouse(at({501, 352}));
        x_.key("Return");
        QVERIFY(brimlet_.waitForFinished(kWaitMs));
        QCOMPARE(brimlet_.exitStatus(), QProcess::NormalExit);
        QVERIFY(x_.gone("^Brimlet\\.\\.\\."));
    }
};

QTEST_GUILESS_MAIN(TestRealWindow)
#include "test_real_window.moc"
