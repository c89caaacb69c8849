// brimlet-extract: lists and extracts Microsoft cabinet files (see `brimlet-extract -h`).

#include <mspack.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "reporter.h"
#include "runs.h"
#include "version.h"

// The exit status is 2 for a command line that does not parse, 1 for a failed self-test or failed
// write of the help or version text, and otherwise whatever the list or extract run returns.
int main(int argc, char** argv) {
    using namespace brimlet::tool;
    int selftest = 0;
    // Compares the size of off_t here with the one libmspack was built with; if they differed, the
    // seek and tell callbacks would disagree about their arguments.
    MSPACK_SYS_SELFTEST(selftest);
    Reporter report;
    if (selftest != MSPACK_ERR_OK) {
        report.error("libmspack does not match this build");
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = parseCommandLine(args);
    if (!parsed.options) {
        report.error(parsed.error + " (brimlet-extract -h shows the usage)");
        return 2;
    }
    const Options& options = *parsed.options;
    switch (options.action) {
        case Options::Action::Help: {
            std::string text = usageText();
            return ::write(STDOUT_FILENO, text.data(), text.size()) < 0 ? 1 : 0;
        }
        case Options::Action::Version: {
            std::string text = std::string(kToolBanner) + "\n";
            return ::write(STDOUT_FILENO, text.data(), text.size()) < 0 ? 1 : 0;
        }
        case Options::Action::List:
            return runList(options, report);
        case Options::Action::Extract:
            return runExtract(options, report);
    }
    // Reached only when the action is none of the cases above, since each of them returns.
    return 1;
}
