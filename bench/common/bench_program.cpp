/*
 * Brings the whole program up inside a benchmark's own process, in two steps. The constructor sets
 * up the environment, drive map and message handler, and start() then builds the window and
 * controller on top of them. Between the two a caller can fill the temporary folder;
 * activeFileList() needs start() to have run.
 */
#include "bench_program.h"

#include <QApplication>

#include <cstdio>
#include <string>

#include "app/launch.h"
#include "app/main_window_life.h"
#include "extraction/file_selection.h"
#include "helpers/process_values.h"
#include "platform/dos_drives.h"

namespace bench {

using namespace brimlet;

BenchProgram::BenchProgram() {
    app::PrepareProcess();  // as the program's launch does
    const std::string drives = "C=" + dir.path().toStdString();
    qputenv("BRIMLET_DRIVES", QByteArray::fromStdString(drives));
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toLocal8Bit());
    platform::DosDrives::instance().reset(drives::DriveMap::parse(drives));
    helpers::Process().CrLf = QStringLiteral("\r\n");
    // The handler keeps a pointer to this object, so the object must not move while seam lives.
    seam = std::make_unique<platform::MessageSeamScope>([this](const platform::MessageRequest& m) {
        ++messages;
        std::printf("message: %s\n", qPrintable(m.text));
        return platform::MessageAnswer::Ok;
    });
}

void BenchProgram::start() {
    window = std::make_unique<ui::MainWindow>();
    controller = std::make_unique<app::MainController>(*window);
    controller->life->Load();
    window->show();
    window->activateWindow();
    settle();
}

void BenchProgram::settle() {
    // Handling one event can post others, hence several passes.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

ui::CatalogueListView& BenchProgram::activeFileList() {
    return controller->selection->SelectMode() == 2 ? *window->fileList2 : *window->fileList1;
}

}  // namespace bench
