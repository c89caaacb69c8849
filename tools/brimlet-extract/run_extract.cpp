/*
 * Carries one extraction from start to exit status: the destination is opened first, then the
 * cabinets are loaded, and the extractor selects, loads neighbours and runs. A failure during
 * setup returns 1 at once; later errors collect in the reporter, which decides the status.
 */
#include "extractor.h"
#include "runs.h"
#include "user_paths.h"

namespace brimlet::tool {

int runExtract(const Options& options, Reporter& report) {
    Decompressor cabd;
    if (!cabd.ok()) {
        report.error("cannot start the cabinet decompressor");
        return 1;
    }
    auto map = drives::DriveMap::fromEnvironment();
    std::filesystem::path dir = ".";
    if (options.destination) {
        auto native = resolveUserPath(*options.destination, map);
        if (!native) {
            report.error(*options.destination + ": no such drive or path");
            return 1;
        }
        dir = *native;
    }
    // Destination can be neither copied nor moved, so open() builds it in place inside this
    // optional.
    std::optional<Destination> dest;
    if (auto error = Destination::open(dir, dest)) {
        report.error(*error);
        return 1;
    }
    CabinetSet set(cabd);
    if (!loadCabinets(options, set, report))
        return 1;

    NameMatcher matcher(options.names);
    Extractor extractor(options, report, set, *dest);
    extractor.select(matcher);
    extractor.loadNeighbours();
    extractor.run(cabd);
    for (const std::string& name : matcher.unmatched()) {
        report.error(name + ": no matching file in " + set.parts()[set.givenIndex()]->diskName);
    }
    return report.failed() ? 1 : 0;
}

}  // namespace brimlet::tool
