// The small Windows services: the Windows directory, the version word and the screen-wide
// pointer.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/screen_pointer.h"
#include "platform/dos_drives.h"
#include "platform/version.h"
#include "platform/windows_dir.h"

using namespace brimlet::platform;

// Checks the Windows directory, the version word and the screen pointer against an environment the
// tests set up themselves. The data-driven tests put a row's values into environment variables,
// call the platform function and compare its answer. Some directory rows rely on blocking files in
// the scratch folder, so initTestCase has to make those first. The pointer tests share
// QApplication's stack of override cursors instead, and each leaves it empty, because
// hourglassNeverStacks begins by expecting pointer 0.
class TestPlatformServices : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    // A null string removes the variable, while an empty one sets it to nothing. The rows use
    // QString() and "" as two different inputs for this reason.
    static void setEnv(const char* name, const QString& value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value.toUtf8());
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // Both are plain files standing where a folder is needed: a-file as the configuration
        // folder itself, blocked/brimlet as the folder wanted inside it. Only the parents are made
        // as folders.
        for (const QString& file : {tmp_.path() + "/a-file", tmp_.path() + "/blocked/brimlet"}) {
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    void windowsDirectory_data() {
        QTest::addColumn<QString>("xdg");  // null: unset
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("dos");
        const QString home = tmp_.path() + "/home";
        // Drive C: is mapped to home, so the DOS form swaps that prefix: home/Cfg/brimlet becomes
        // C:\Cfg\brimlet.
        QTest::newRow("XDG_CONFIG_HOME") << home + "/Cfg" << home + "/Cfg/brimlet"
                                         << "C:\\Cfg\\brimlet";
        QTest::newRow("unset: ~/.config") << QString() << home + "/.config/brimlet"
                                          << "C:\\.config\\brimlet";
        QTest::newRow("empty: ~/.config") << "" << home + "/.config/brimlet"
                                          << "C:\\.config\\brimlet";
        QTest::newRow("relative is ignored") << "rel/cfg" << home + "/.config/brimlet"
                                             << "C:\\.config\\brimlet";
        // One that cannot hold the folder is ignored too, rather than leaving the settings
        // and the fallback folders on a path that does not exist.
        QTest::newRow("a file is ignored") << tmp_.path() + "/a-file" << home + "/.config/brimlet"
                                           << "C:\\.config\\brimlet";
        QTest::newRow("below a file is ignored")
            << tmp_.path() + "/a-file/cfg" << home + "/.config/brimlet"
            << "C:\\.config\\brimlet";
        QTest::newRow("a file named brimlet in it is ignored")
            << tmp_.path() + "/blocked" << home + "/.config/brimlet"
            << "C:\\.config\\brimlet";
        // This folder is usable, so it is chosen, but it lies outside home, where the test's one
        // drive points. The DOS form is therefore empty.
        QTest::newRow("on no drive: no DOS form")
            << tmp_.path() + "/elsewhere" << tmp_.path() + "/elsewhere/brimlet"
            << "";
    }
    void windowsDirectory() {
        QFETCH(QString, xdg);
        QFETCH(QString, native);
        QFETCH(QString, dos);
        const QString home = tmp_.path() + "/home";
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", home.toUtf8());
        setEnv("XDG_CONFIG_HOME", xdg);
        DosDrives::instance().reset(brimlet::drives::DriveMap::parse(("C=" + home).toStdString()));
        QCOMPARE(WindowsDirectoryNative(), native);
        // The test makes only home, so the lookup itself has to have created the brimlet folder.
        QVERIFY(QFileInfo(native).isDir());
        QCOMPARE(GetWindowsDirectory(), dos);
    }

    void version_data() {
        QTest::addColumn<bool>("opener");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<quint32>("expected");
        // Windows 95 needs both an opener and at least one display variable that is not empty.
        // Lacking either gives Windows 3.1.
        QTest::newRow("X11 desktop") << true << ":0" << QString() << kVersionWindows95;
        QTest::newRow("Wayland desktop") << true << QString() << "wayland-0" << kVersionWindows95;
        QTest::newRow("no display") << true << QString() << QString() << kVersionWindows31;
        QTest::newRow("empty display") << true << ""
                                       << "" << kVersionWindows31;
        QTest::newRow("no xdg-open") << false << ":0"
                                     << "wayland-0" << kVersionWindows31;
    }
    void version() {
        QFETCH(bool, opener);
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(quint32, expected);
        const QString bin = tmp_.path() + (opener ? "/bin-with" : "/bin-without");
        QVERIFY(QDir().mkpath(bin));
        if (opener) {
            QFile f(bin + "/xdg-open");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        // PATH is replaced, not extended, so an xdg-open installed on the machine cannot change
        // the result.
        qputenv("PATH", bin.toUtf8());
        setEnv("DISPLAY", display);
        setEnv("WAYLAND_DISPLAY", wayland);
        const quint32 detected = GetVersion();
        // The value set for testing wins over the desktop, and clearing it goes back.
        const quint32 other = expected == kVersionWindows95 ? kVersionWindows31 : kVersionWindows95;
        // The override is the value that detection does not give, so an ignored override would
        // show.
        SetVersionForTesting(other);
        const quint32 overridden = GetVersion();
        SetVersionForTesting(std::nullopt);
        const quint32 cleared = GetVersion();
        // PATH goes back before the comparisons, since a failing QCOMPARE returns at once and
        // would leave the scratch PATH to later tests.
        qputenv("PATH", path);
        QCOMPARE(detected, expected);
        QCOMPARE(overridden, other);
        QCOMPARE(cleared, expected);
    }

    void hourglassNeverStacks() {
        QCOMPARE(ScreenPointer(), 0);
        SetScreenPointer(kPointerHourglass);
        SetScreenPointer(kPointerHourglass);
        QCOMPARE(ScreenPointer(), kPointerHourglass);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();  // one level only
        QVERIFY(!QApplication::overrideCursor());
        // The cursor was restored through Qt, not through SetScreenPointer, so the code must
        // follow the actual override and not a remembered value.
        QCOMPARE(ScreenPointer(), 0);
    }

    void hourglassReplacesAnotherOverride() {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        SetScreenPointer(kPointerHourglass);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // If the hourglass had been pushed on top of the hand cursor, one restore would bring the
        // hand back and the next check would fail.
        QApplication::restoreOverrideCursor();
        QVERIFY(!QApplication::overrideCursor());
    }

    void normalRemovesEveryOverride() {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // With two levels below the hourglass, a single restore could not get back to normal.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        SetScreenPointer(kPointerHourglass);
        SetScreenPointer(kPointerNormal);
        QVERIFY(!QApplication::overrideCursor());
        SetScreenPointer(kPointerNormal);  // already normal: nothing to undo
        QCOMPARE(ScreenPointer(), 0);
        SetScreenPointer(5);  // a code without meaning here changes nothing
        QCOMPARE(ScreenPointer(), 0);
    }
};

QTEST_MAIN(TestPlatformServices)
#include "test_platform_services.moc"
