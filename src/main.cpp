/*
 * Passes the arguments to RunBrimlet, whose result becomes the exit status.
 */
#include "app/launch.h"

int main(int argc, char** argv) {
    return brimlet::app::RunBrimlet(argc, argv);
}
