// Stands in for the cabinet tool where a test needs to see what reached it. Driven by the
// environment, which it inherits from the test:
//   BRIMLET_RECORD       appends "cwd=<working folder>", one "arg=<argument>" line per
//                        argument after the program, and "end" to this file
//   BRIMLET_RECORD_WAIT  then waits until this file exists (at most a minute), so that the
//                        test decides when the run ends
//   BRIMLET_RECORD_END   "crash": then ends by a signal; a number: then ends with that
//                        status, saying nothing
//   BRIMLET_RECORD_THEN  then becomes this program (the real tool) with the same arguments;
//                        without it the run ends with status 0
// A listing ("/D", the job's check before a run) is recorded in BRIMLET_RECORD_LISTING
// instead, when that is set, and becomes the real tool at once: the variables above are
// about the extraction runs.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

bool record(const char* file, int argc, char** argv) {
    FILE* out = std::fopen(file, "ab");
    if (!out)
        return false;
    std::fprintf(out, "cwd=%s\n", std::filesystem::current_path().c_str());
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "arg=%s\n", argv[i]);
    std::fprintf(out, "end\n");
    std::fclose(out);
    return true;
}

bool isListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/D") == 0 || std::strcmp(argv[i], "/d") == 0)
            return true;
    }
    return false;
}

int becomeTool(const char* then, char** argv) {
    argv[0] = const_cast<char*>(then);
    execv(then, argv);
    std::perror("record_extract: execv");
    return 97;
}

}  // namespace

int main(int argc, char** argv) {
    const char* then = std::getenv("BRIMLET_RECORD_THEN");
    if (isListing(argc, argv)) {
        if (const char* file = std::getenv("BRIMLET_RECORD_LISTING");
            file && !record(file, argc, argv))
            return 98;
        return then ? becomeTool(then, argv) : 0;
    }
    if (const char* file = std::getenv("BRIMLET_RECORD"); file && !record(file, argc, argv))
        return 98;
    if (const char* wait = std::getenv("BRIMLET_RECORD_WAIT")) {
        for (int n = 0; n < 6000 && !std::filesystem::exists(wait); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (const char* end = std::getenv("BRIMLET_RECORD_END")) {
        if (std::strcmp(end, "crash") == 0) {
            std::signal(SIGTERM, SIG_DFL);
            std::raise(SIGTERM);
        }
        return std::atoi(end);
    }
    return then ? becomeTool(then, argv) : 0;
}
