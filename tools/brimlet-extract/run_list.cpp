#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cabinet_set.h"
#include "common/ascii.h"
#include "common/drive_map.h"
#include "listing.h"
#include "name_match.h"
#include "name_text.h"
#include "runs.h"

namespace brimlet::tool {

namespace {

// Where standard output goes, for a message: the file in DOS form where the drive map has
// it, else its own path, else "standard output" (a pipe, a terminal).
std::string standardOutputName() {
    std::error_code failed;
    const std::filesystem::path target =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(STDOUT_FILENO), failed);
    if (failed || !target.is_absolute())
        return "standard output";
    if (auto dos = drives::DriveMap::fromEnvironment().toDos(target))
        return common::toAsciiUpper(*dos);
    return target.string();
}

// Why a write failed: the system's text (a write that wrote nothing sets none).
std::string writeFailure(int error) {
    return error != 0 ? std::strerror(error) : "the system wrote nothing";
}

// The names shown, per cabinet, where names were given: the matcher settled against all of
// them (and the names of the entries that cannot be read, which are answered by their
// warnings). Without names nothing is kept: each name is made as its line is written.
std::vector<std::vector<std::string>> shownNames(CabinetSet& set, NameMatcher& matcher) {
    std::vector<std::vector<std::string>> shown;
    if (matcher.empty())
        return shown;
    std::vector<std::string> all;
    for (auto& part : set.parts()) {
        auto& names = shown.emplace_back();
        names.reserve(part->files.size());
        for (mscabd_file* f : part->files) {
            names.push_back(
                displayName(f->filename ? f->filename : "", f->attribs & MSCAB_ATTRIB_UTF_NAME));
        }
        all.insert(all.end(), names.begin(), names.end());
        for (const DamagedEntry& d : part->damaged)
            all.push_back(d.shown);
    }
    matcher.settle(all);
    // Entries that cannot be read are named, not listed; a name that matches one of them is
    // answered by that warning.
    for (auto& part : set.parts()) {
        for (const DamagedEntry& d : part->damaged)
            matcher.matches(d.shown);
    }
    return shown;
}

// One block per cabinet, a line per entry that can be read and matches the names given.
void writeLines(CabinetSet& set, NameMatcher& matcher,
                const std::vector<std::vector<std::string>>& shown, Listing& listing,
                Reporter& report) {
    std::string lineName;  // the name of the line at hand, where names are not kept
    for (size_t p = 0; p < set.parts().size(); ++p) {
        const CabinetPart& part = *set.parts()[p];
        listing.beginCabinet(displayName(part.diskName, true));
        for (size_t i = 0; i < part.files.size(); ++i) {
            const mscabd_file& f = *part.files[i];
            if (!matcher.empty() && !matcher.matches(shown[p][i]))
                continue;
            if (matcher.empty()) {
                lineName.clear();
                appendDisplayName(lineName, f.filename ? f.filename : "",
                                  f.attribs & MSCAB_ATTRIB_UTF_NAME);
            }
            const std::string& shownName = matcher.empty() ? lineName : shown[p][i];
            if (auto why = set.unreadable(f)) {
                report.warning(shownName + " (in " + part.diskName + "): " + *why + "; skipped");
                continue;
            }
            listing.file(f, shownName);
        }
        listing.endCabinet();
    }
}

}  // namespace

int runList(const Options& options, Reporter& report) {
    Decompressor cabd;
    if (!cabd.ok()) {
        report.error("cannot start the cabinet decompressor");
        return 1;
    }
    CabinetSet set(cabd);
    if (!loadCabinets(options, set, report))
        return 1;
    set.compareWithPrevious();
    reportWarnings(set, report);

    OutBuffer out(STDOUT_FILENO);
    Listing listing(out);
    NameMatcher matcher(options.names);
    listing.banner();
    writeLines(set, matcher, shownNames(set, matcher), listing, report);
    if (!out.flush()) {
        report.error("cannot write the listing to " + standardOutputName() + " (" +
                     writeFailure(out.error()) + ")");
    }
    for (const std::string& name : matcher.unmatched()) {
        report.error(name + ": no matching file in " + set.front().diskName);
    }
    return report.failed() ? 1 : 0;
}

}  // namespace brimlet::tool
