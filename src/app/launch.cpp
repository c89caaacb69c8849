#include "app/launch.h"

#include <QApplication>

namespace brimlet::app {

int RunBrimlet(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

}  // namespace brimlet::app
