#include <unistd.h>

#include "cabinet_set.h"
#include "listing.h"
#include "name_match.h"
#include "name_text.h"
#include "runs.h"

namespace brimlet::tool {

int runList(const Options& options, Reporter& report) {
    Decompressor cabd;
    if (!cabd.ok()) {
        report.error("cannot start the cabinet decompressor");
        return 1;
    }
    CabinetSet set(cabd);
    if (!loadCabinets(options, set, report))
        return 1;

    OutBuffer out(STDOUT_FILENO);
    Listing listing(out);
    NameMatcher matcher(options.names);
    listing.banner();
    for (auto& part : set.parts()) {
        listing.beginCabinet(displayName(part->diskName, true));
        for (mscabd_file* f : part->files) {
            std::string shown =
                displayName(f->filename ? f->filename : "", f->attribs & MSCAB_ATTRIB_UTF_NAME);
            if (!matcher.empty() && !matcher.matches(shown))
                continue;
            listing.file(*f, shown);
        }
        listing.endCabinet();
    }
    if (!out.flush())
        report.error("cannot write the listing");
    for (const std::string& name : matcher.unmatched()) {
        report.error(name + ": no matching file in " + set.front().diskName);
    }
    return report.failed() ? 1 : 0;
}

}  // namespace brimlet::tool
