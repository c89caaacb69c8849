// brimlet-extract on arbitrary bytes as a cabinet, in-process: the listing of the whole
// chain, then the extraction of everything (/E /A /Y) into a fresh folder. Besides running
// clean under the sanitizers (and within libFuzzer's time limit per input), nothing may
// appear anywhere but in that folder: the work area around it, two levels of parents
// included, must hold only the cabinet and the output folder afterwards, and the output
// holds only plain files and folders (no links).

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "fuzz_check.h"
#include "reporter.h"
#include "runs.h"

namespace fs = std::filesystem;
using namespace brimlet::tool;

namespace {

// base/up/work/{set_01.cab, out/}: names that climb out of out/ land in work/, up/ or base/.
struct Sandbox {
    fs::path base;
    fs::path work;
};

const Sandbox& sandbox() {
    static const Sandbox s = [] {
        std::string pattern = (fs::temp_directory_path() / "brimlet-fuzz-extract-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
        Sandbox made{fs::path(pattern), fs::path(pattern) / "up" / "work"};
        fs::create_directories(made.work);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(sandbox().base, ignored);
        });
        return made;
    }();
    return s;
}

int run(const std::vector<std::string>& args) {
    ParseResult parsed = parseCommandLine(args);
    FUZZ_CHECK(parsed.options.has_value(), "command line refused: %s", parsed.error.c_str());
    Reporter report;
    const Options& options = *parsed.options;
    return options.action == Options::Action::Extract ? runExtract(options, report)
                                                      : runList(options, report);
}

void checkTree(const fs::path& cabinet, const fs::path& out) {
    const Sandbox& s = sandbox();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(s.base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p == s.base / "up" || p == s.work || p == cabinet)
            continue;
        const fs::path rel = p.lexically_relative(out);
        FUZZ_CHECK(!rel.empty() && *rel.begin() != "..", "written outside the output folder: %s",
                   p.c_str());
        const fs::file_type type = it->symlink_status().type();
        FUZZ_CHECK(type == fs::file_type::regular || type == fs::file_type::directory,
                   "%s is neither a file nor a folder", p.c_str());
    }
    FUZZ_CHECK(!ec, "cannot walk the work area: %s", ec.message().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Sandbox& s = sandbox();
    const fs::path cabinet = s.work / "set_01.cab";
    const fs::path out = s.work / "out";
    {
        std::ofstream file(cabinet, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        FUZZ_CHECK(file.good(), "cannot write the input");
    }
    fs::create_directory(out);

    const int listed = run({"/D", "/A", cabinet.string()});
    FUZZ_CHECK(listed == 0 || listed == 1, "listing ended with %d", listed);
    const int extracted = run({"/E", "/A", "/Y", "/L", out.string(), cabinet.string()});
    FUZZ_CHECK(extracted == 0 || extracted == 1, "extraction ended with %d", extracted);
    // By names and wildcards, as the program asks for files, one of them climbing out.
    const int named = run({"/Y", "/L", out.string(), cabinet.string(), "*.*", "..\\*"});
    FUZZ_CHECK(named == 0 || named == 1, "extraction by name ended with %d", named);
    checkTree(cabinet, out);

    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove(cabinet, ec);
    return 0;
}
