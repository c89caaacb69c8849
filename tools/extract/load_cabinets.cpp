/*
 * Opens the cabinet the user named and, when the whole chain is wanted, appends the cabinets that
 * follow it.
 */
#include "cabinet_set.h"
#include "runs.h"
#include "user_paths.h"

namespace brimlet::extract {

bool loadCabinets(const Options& options, CabinetSet& set, Reporter& report) {
    auto map = drives::DriveMap::fromEnvironment();
    auto native = resolveUserPath(options.cabinet, map);
    if (!native) {
        report.error(options.cabinet + ": cannot open cabinet (no such drive or path)");
        return false;
    }
    if (auto error = set.openFirst(*native)) {
        report.error(*error);
        return false;
    }
    while (options.wholeChain && set.hasNext()) {
        if (auto error = set.appendNext()) {
            report.error(*error);
            // A later cabinet that fails ends the chain, not the load: those already in the set
            // are still used.
            break;
        }
    }
    return true;
}

}  // namespace brimlet::extract
