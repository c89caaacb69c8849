#include "app/launch.h"

#include <QApplication>
#include <QFont>
#include <QLoggingCategory>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "helpers/process_values.h"
#include "helpers/title_text.h"
#include "platform/screen_pointer.h"
#include "platform/single_instance.h"
#include "ui/main_window.h"

Q_LOGGING_CATEGORY(lcLaunch, "brimlet.launch", QtWarningMsg)

namespace brimlet::app {

using namespace brimlet::helpers;

std::unique_ptr<ui::MainWindow> Launch(platform::SingleInstance& instance) {
    ProcessValues& process = Process();
    process.AppTitle = UnscrambleText(ScrambledAppTitle());
    QApplication::setApplicationDisplayName(process.AppTitle);

    if (!instance.claim()) {
        // Another copy runs and has been asked to come to the front; this one ends without
        // a window and without a message.
        QApplication::setApplicationDisplayName(QString());
        qCInfo(lcLaunch) << "handed over to the running copy";
        return nullptr;
    }

    platform::SetScreenPointer(platform::kPointerHourglass);
    process.CrLf = QStringLiteral("\r\n");
    process.WinVersionCode = GetWindowsVersionCode();

    auto window = std::make_unique<ui::MainWindow>();
    QObject::connect(&instance, &platform::SingleInstance::activateRequested, window.get(),
                     [w = window.get()] {
                         qCInfo(lcLaunch) << "activated by a second start";
                         w->activateFromOutside();
                     });
    MainController controller(*window);  // its parts are owned by the window
    controller.life->Load();
    window->show();
    platform::SetScreenPointer(platform::kPointerNormal);
    return window;
}

int RunBrimlet(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brimlet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brimlet.Brimlet"));
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    QApplication::setFont(font);

    platform::SingleInstance instance;
    std::unique_ptr<ui::MainWindow> window = Launch(instance);
    if (!window)
        return 0;
    return QApplication::exec();
}

}  // namespace brimlet::app
