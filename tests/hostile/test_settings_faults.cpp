// The settings file when it is garbage or cannot be written: the program starts with its
// defaults (or with what it could read), goes on, and closes without harm; a file it cannot
// write keeps its bytes.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "extraction/file_selection.h"
#include "gui/message_seam.h"
#include "gui/screen_pointer.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "support/test_files.h"
#include "ui/main_window.h"

using namespace brimlet;
using testsupport::ReadBytes;
namespace fs = std::filesystem;

namespace {

QByteArray garbage() {
    std::mt19937 rng(11);
    QByteArray b;
    for (int i = 0; i < 20000; ++i)
        b += char(rng());
    // Bits of INI syntax among the noise, a NUL, a line without an end, a long line.
    b += "\r\n[Settings\r\nSelectMode\r\n=2\r\n[]\r\n";
    b += QByteArray("\0Temporary=1\r\n", 14);
    b += QByteArray(100000, '[') + "\r\n[Settings]\r\nFileType=\xff\xfe\r\nShowDOS";
    return b;
}

}  // namespace

class TestSettingsFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDriveC> drive_;
    fs::path c_, config_;
    std::unique_ptr<testsupport::MainWindowSetup> app_;
    ui::MainWindow* w_ = nullptr;
    app::MainController* ctl_ = nullptr;
    bool mounted_ = false;

    fs::path ini() const { return config_ / "brimlet" / "BRIMLET.INI"; }

    void start() {
        app_ = std::make_unique<testsupport::MainWindowSetup>(
            testsupport::MainWindowSetup::Load::WithSettings);
        w_ = &app_->window();
        ctl_ = &app_->controller();
        w_->show();
    }
    void stop() {
        w_->close();
        app_.reset();
    }
    void checkInUse() {
        QVERIFY(w_->isEnabled());
        QCOMPARE(platform::ScreenPointer(), platform::kPointerNormal);
    }

private slots:
    void init() {
        drive_ = std::make_unique<testsupport::TempDriveC>();
        c_ = drive_->c();
        config_ = c_ / ".config";
        fs::create_directories(config_ / "brimlet");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
    }
    void cleanup() {
        app_.reset();
        if (mounted_)
            ::umount2((config_ / "brimlet").c_str(), MNT_DETACH);
        mounted_ = false;
        drive_.reset();
    }

    void garbageFile() {
        {
            std::ofstream out(ini(), std::ios::binary);
            const QByteArray g = garbage();
            out.write(g.constData(), g.size());
        }
        platform::MessageSeamScope messages(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        start();
        checkInUse();
        QVERIFY(!w_->temporaryCheck->isChecked());
        QCOMPARE(w_->fileType->currentIndex(), 0);
        QCOMPARE(w_->cabDir->path(), QString("C:\\"));
        ctl_->selection->SetSelectMode(2);
        stop();
        QVERIFY(messages.shown().empty());
        // What was written is read back at the next start.
        start();
        QCOMPARE(ctl_->selection->SelectMode(), 2);
        checkInUse();
        stop();
    }

    // A folder where the file should be: it can be neither read nor written.
    void folderInTheWay() {
        fs::create_directories(ini());
        platform::MessageSeamScope messages(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        start();
        checkInUse();
        QCOMPARE(ctl_->selection->SelectMode(), 1);
        ctl_->selection->SetSelectMode(2);
        stop();
        QVERIFY(fs::is_directory(ini()));
        QVERIFY(messages.shown().empty());
    }

    // A read-only file system (as root, permissions would not stop the write).
    void readOnlyFile() {
        const fs::path dir = config_ / "brimlet";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            QSKIP(qPrintable(QString("cannot mount a tmpfs: ") + std::strerror(errno)));
        mounted_ = true;
        const std::string saved = "[Settings]\r\nSelectMode=2\r\nTemporary=1\r\n";
        std::ofstream(ini(), std::ios::binary) << saved;
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            QSKIP(qPrintable(QString("cannot remount read-only: ") + std::strerror(errno)));
        platform::MessageSeamScope messages(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        start();
        checkInUse();
        QCOMPARE(ctl_->selection->SelectMode(), 2);
        QVERIFY(w_->temporaryCheck->isChecked());
        ctl_->selection->SetSelectMode(1);
        w_->temporaryCheck->setChecked(false);
        stop();
        QCOMPARE(ReadBytes(ini()), saved);
        QVERIFY(messages.shown().empty());
    }
};

QTEST_MAIN(TestSettingsFaults)
#include "test_settings_faults.moc"
