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
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
    if (const char* record = std::getenv("BRIMLET_RECORD")) {
        FILE* out = std::fopen(record, "ab");
        if (!out)
            return 98;
        std::fprintf(out, "cwd=%s\n", std::filesystem::current_path().c_str());
        for (int i = 1; i < argc; ++i)
            std::fprintf(out, "arg=%s\n", argv[i]);
        std::fprintf(out, "end\n");
        std::fclose(out);
    }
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
    if (const char* then = std::getenv("BRIMLET_RECORD_THEN")) {
        argv[0] = const_cast<char*>(then);
        execv(then, argv);
        std::perror("record_extract: execv");
        return 97;
    }
    return 0;
}
