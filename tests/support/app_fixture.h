#pragma once

// What the GUI suites share: a drive C: over a fresh temporary folder, and a main window
// with every part of the program wired to it as Brimlet wires it.

#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "app/main_controller.h"

namespace brimlet::ui {
class MainWindow;
}

namespace testsupport {

// Drive C: is a folder "c" in a new temporary folder, for the program and for the
// brimlet-extract it starts (BRIMLET_DRIVES). `moreDrives` adds entries such as "Z=/".
class TempDriveC {
public:
    explicit TempDriveC(const std::string& moreDrives = std::string());
    ~TempDriveC();
    TempDriveC(const TempDriveC&) = delete;
    TempDriveC& operator=(const TempDriveC&) = delete;

    // The native folder of C:\, also as text, and a file or folder below it.
    const std::filesystem::path& c() const { return c_; }
    QString path() const { return QString::fromStdString(c_.string()); }
    QString filePath(const QString& relative) const { return path() + u'/' + relative; }
    // The temporary folder that holds "c" (for files outside drive C).
    std::filesystem::path root() const;
    // Drive C and more drives, e.g. "D=/some/folder;Z=/".
    void setMoreDrives(const std::string& moreDrives);

private:
    QTemporaryDir tmp_;
    std::filesystem::path c_;
};

// A main window as the program builds it: with the window's own load step only, or with the
// whole load handling, settings included, as at a start of the program.
class MainWindowSetup {
public:
    enum class Load { WindowOnly, WithSettings };
    explicit MainWindowSetup(Load load = Load::WindowOnly);
    ~MainWindowSetup();
    MainWindowSetup(const MainWindowSetup&) = delete;
    MainWindowSetup& operator=(const MainWindowSetup&) = delete;

    brimlet::ui::MainWindow& window() { return *w_; }
    brimlet::app::MainController& controller() { return *controller_; }
    brimlet::app::MainController* operator->() { return controller_.get(); }

private:
    std::unique_ptr<brimlet::ui::MainWindow> w_;
    std::unique_ptr<brimlet::app::MainController> controller_;
};

}  // namespace testsupport
