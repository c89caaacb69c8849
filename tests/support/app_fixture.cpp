#include "support/app_fixture.h"

#include <QtGlobal>

#include "app/main_window_life.h"
#include "common/drive_map.h"
#include "platform/dos_drives.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDriveC::TempDriveC(const std::string& moreDrives) {
    if (!tmp_.isValid())
        qFatal("no temporary folder");
    c_ = fs::path(tmp_.path().toStdString()) / "c";
    fs::create_directories(c_);
    setMoreDrives(moreDrives);
}

void TempDriveC::setMoreDrives(const std::string& moreDrives) {
    std::string drives = "C=" + c_.string();
    if (!moreDrives.empty())
        drives += ";" + moreDrives;
    // The tool maps drives by the same variable as the program.
    qputenv("BRIMLET_DRIVES", QByteArray::fromStdString(drives));
    brimlet::platform::DosDrives::instance().reset(brimlet::drives::DriveMap::parse(drives));
}

TempDriveC::~TempDriveC() {
    // A job may have made a folder of drive C the working folder; leave it before it goes.
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
}

fs::path TempDriveC::root() const {
    return c_.parent_path();
}

MainWindowSetup::MainWindowSetup(Load load) : w_(std::make_unique<brimlet::ui::MainWindow>()) {
    if (load == Load::WindowOnly)
        w_->Load();
    controller_ = std::make_unique<brimlet::app::MainController>(*w_);
    if (load == Load::WithSettings)
        controller_->life->Load();  // the window's own load step included
}

MainWindowSetup::~MainWindowSetup() {
    controller_.reset();  // its parts are children of the window
    w_.reset();
}

}  // namespace testsupport
