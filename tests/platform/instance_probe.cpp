// A stand-in for the program's start: claims the single instance and reports on standard
// output. As the first copy it waits for the given number of activation requests (one when
// no number is given), reporting each one, then ends.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "platform/single_instance.h"

namespace {

void report(const char* word) {
    std::printf("%s\n", word);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int wanted = argc > 1 ? QByteArray(argv[1]).toInt() : 1;
    brimlet::platform::SingleInstance instance;
    if (!instance.claim()) {
        report("second");
        return 0;
    }
    report("first");
    int seen = 0;
    QObject::connect(&instance, &brimlet::platform::SingleInstance::activateRequested, &app, [&] {
        report("activated");
        if (++seen >= wanted)
            app.quit();
    });
    // Never outlive a test that has gone away.
    QTimer::singleShot(60'000, &app, [&] { app.exit(2); });
    return app.exec();
}
