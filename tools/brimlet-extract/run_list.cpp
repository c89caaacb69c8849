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

// The names shown, per cabinet; the matcher settled against all of them (and the names of
// the entries that cannot be read, which are answered by their warnings).
std::vector<std::vector<std::string>> shownNames(CabinetSet& set, NameMatcher& matcher) {
    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> all;
    for (auto& part : set.parts()) {
        auto& names = shown.emplace_back();
        names.reserve(part->files.size());
        for (mscabd_file* f : part->files) {
            names.push_back(
                displayName(f->filename ? f->filename : "", f->attribs & MSCAB_ATTRIB_UTF_NAME));
        }
        if (!matcher.empty()) {
            all.insert(all.end(), names.begin(), names.end());
            for (const DamagedEntry& d : part->damaged)
                all.push_back(d.shown);
        }
    }
    matcher.settle(all);
    // Entries that cannot be read are named, not listed; a name that matches one of them is
    // answered by that warning.
    for (auto& part : set.parts()) {
        for (const DamagedEntry& d : part->damaged) {
            if (!matcher.empty())
                matcher.matches(d.shown);
        }
    }
    return shown;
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
    const std::vector<std::vector<std::string>> shown = shownNames(set, matcher);
    listing.banner();
    for (size_t p = 0; p < set.parts().size(); ++p) {
        const CabinetPart& part = *set.parts()[p];
        listing.beginCabinet(displayName(part.diskName, true));
        for (size_t i = 0; i < part.files.size(); ++i) {
            if (!matcher.empty() && !matcher.matches(shown[p][i]))
                continue;
            if (auto why = set.unreadable(*part.files[i])) {
                report.warning(shown[p][i] + " (in " + part.diskName + "): " + *why + "; skipped");
                continue;
            }
            listing.file(*part.files[i], shown[p][i]);
        }
        listing.endCabinet();
    }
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
