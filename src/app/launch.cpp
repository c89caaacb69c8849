#include "app/launch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLoggingCategory>

#include <cstdio>

#include "app/main_controller.h"
#include "app/main_window_life.h"
#include "app/open_file.h"
#include "app/start_arguments.h"
#include "gui/widget_services.h"
#include "helpers/process_values.h"
#include "helpers/title_text.h"
#include "platform/memory_use.h"
#include "platform/screen_pointer.h"
#include "platform/single_instance.h"
#include "ui/accessibility.h"
#include "ui/main_window.h"

Q_LOGGING_CATEGORY(lcLaunch, "brimlet.launch", QtWarningMsg)

namespace brimlet::app {

using namespace brimlet::helpers;

namespace {

// The activation token (Wayland) and the startup id (X11 startup notification) of this start
// belong to its first window. Qt's X11 plugin has taken the startup id by now; the token is
// handed to the first activation on Wayland. Then both leave the environment, so that no
// program started later (the cabinet tool, the file manager) presents a spent one.
void SpendActivation(ui::MainWindow& window, const platform::StartRequest& request) {
    if (!request.activationToken.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window.activateFromOutside(request.activationToken);
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
}

// A Wayland session often sets QT_QPA_PLATFORM=wayland for every Qt program. Where Qt's
// Wayland plugin is not installed, or finds no compositor, Qt would then abort; X11 (as
// XWayland offers it) is tried after it instead. The session's value is given back once the
// application object exists, so that programs started later see it unchanged.
class PlatformFallback {
public:
    PlatformFallback()
        : given_(qgetenv("QT_QPA_PLATFORM")),
          changed_(given_.startsWith("wayland") && !given_.contains(';')) {
        if (changed_)
            qputenv("QT_QPA_PLATFORM", given_ + ";xcb");
    }
    void restore() const {
        if (changed_)
            qputenv("QT_QPA_PLATFORM", given_);
    }

private:
    QByteArray given_;
    bool changed_;
};

}  // namespace

void PrepareProcess() {
    platform::GiveLargeBlocksBack();
    // The message boxes and the pointer of every layer are the widgets' from here on.
    platform::InstallWidgetServices();
    ui::InstallAccessibility();
}

std::unique_ptr<ui::MainWindow> Launch(platform::SingleInstance& instance,
                                       const platform::StartRequest& request) {
    PrepareProcess();
    ProcessValues& process = Process();
    // AppTitle is the program's title as the desktop shows it: the main window's caption
    // (RefreshTitle). It is not made Qt's application display name, which Qt's X11 and
    // Wayland plugins append to every window's title ("Brimlet... — Brimlet Extractor"). A
    // second start finds the running copy through the single-instance socket, not by a title,
    // so there is no title to take away from a copy that hands over.
    process.AppTitle = UnscrambleText(ScrambledAppTitle());

    if (!instance.claim(request)) {
        // Another copy runs and has been asked to come to the front; this one ends without
        // a window and without a message.
        qCInfo(lcLaunch) << "handed over to the running copy";
        return nullptr;
    }

    platform::SetScreenPointer(platform::kPointerHourglass);
    process.CrLf = QStringLiteral("\r\n");
    process.WinVersionCode = GetWindowsVersionCode();

    auto window = std::make_unique<ui::MainWindow>();
    auto* opener = new FileOpener(*window);  // owned by the window
    QObject::connect(&instance, &platform::SingleInstance::activateRequested, opener,
                     [opener](const platform::StartRequest& later) {
                         qCInfo(lcLaunch) << "activated by a second start";
                         opener->takeRequest(later);
                     });
    MainController controller(*window);  // its parts are owned by the window
    ui::NameListsAfterLabels(*window);
    controller.life->Load();
    EndWithTheSession(*controller.life);
    window->show();
    SpendActivation(*window, request);
    platform::SetScreenPointer(platform::kPointerNormal);
    qCInfo(lcLaunch).noquote() << "window shown on" << QGuiApplication::platformName();
    opener->takeStartFile(request.file);
    return window;
}

int RunBrimlet(int argc, char** argv) {
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QFile::decodeName(argv[i]);
    const StartArguments arguments = ParseStartArguments(given);
    switch (arguments.action) {
        case StartArguments::Action::Help:
            std::fputs(qPrintable(UsageText()), stdout);
            return 0;
        case StartArguments::Action::Version:
            std::fputs(qPrintable(VersionText()), stdout);
            return 0;
        case StartArguments::Action::UsageError:
            std::fputs(qPrintable(UsageErrorText(arguments)), stderr);
            return 2;
        case StartArguments::Action::Run:
            break;
    }
    // Before the application object: Qt's X11 plugin takes DESKTOP_STARTUP_ID away, and the
    // working directory changes once the window loads.
    platform::StartRequest request;
    request.file = arguments.file.isEmpty()
                       ? QString()
                       : ResolveFileArgument(arguments.file, QDir::currentPath());
    request.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");

    QtArgv qtArgv(argc > 0 ? argv[0] : nullptr, arguments.qtOptions);
    const PlatformFallback fallback;
    QApplication app(qtArgv.argc(), qtArgv.argv());
    fallback.restore();
    QApplication::setApplicationName(QStringLiteral("brimlet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brimlet.Brimlet"));
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    QApplication::setFont(font);

    platform::SingleInstance instance;
    std::unique_ptr<ui::MainWindow> window = Launch(instance, request);
    if (!window)
        return 0;
    return QApplication::exec();
}

}  // namespace brimlet::app
