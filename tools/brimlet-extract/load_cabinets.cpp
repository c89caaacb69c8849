/*
 * Opens the cabinet named in the options and, when the whole chain is wanted, appends its
 * successors, passing the set's warnings to the reporter.
 */
#include "cabinet_set.h"
#include "runs.h"
#include "user_paths.h"

namespace brimlet::tool {

bool loadCabinets(const Options& options, CabinetSet& set, Reporter& report) {
    auto map = drives::DriveMap::fromEnvironment();
    auto native = resolveUserPath(options.cabinet, map);
    if (!native) {
        report.error(options.cabinet + ": cannot open cabinet (no such drive or path)");
        return false;
    }
    if (auto error = set.openFirst(*native)) {
        reportWarnings(set, report);
        report.error(*error);
        return false;
    }
    // A failed append is reported but only ends the loop: the cabinets already loaded are kept and
    // the result is still true.
    while (options.wholeChain && set.hasNext()) {
        if (auto error = set.appendNext()) {
            report.error(*error);
            break;
        }
    }
    reportWarnings(set, report);
    return true;
}

void reportWarnings(CabinetSet& set, Reporter& report) {
    for (const std::string& w : set.warnings())
        report.warning(w);
    // Emptied so that a second call does not repeat them.
    set.warnings().clear();
}

}  // namespace brimlet::tool
