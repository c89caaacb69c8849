// A small program for the runner's tests. It prints each argument on a line of its own to
// standard output, then acts on the arguments that are requests, in order:
//   --to=FILE       prints the arguments into FILE instead (this one is not printed)
//   --err=TEXT      writes TEXT and a line break to the error output
//   --sleep=MS      sleeps MS milliseconds
//   --wait-for=FILE waits until FILE exists (at most a minute), so a test decides the end
//   --exit=N        ends with exit status N (after everything else)
//   --crash         ends by a signal
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

bool startsWith(const char* a, const char* prefix) {
    return std::strncmp(a, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    FILE* out = stdout;
    for (int i = 1; i < argc; ++i) {
        if (startsWith(argv[i], "--to=") && !(out = std::fopen(argv[i] + 5, "wb")))
            return 99;
    }
    for (int i = 1; i < argc; ++i) {
        if (!startsWith(argv[i], "--to="))
            std::fprintf(out, "%s\n", argv[i]);
    }
    std::fflush(out);
    if (out != stdout)
        std::fclose(out);

    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (startsWith(a, "--err=")) {
            std::fprintf(stderr, "%s\n", a + 6);
            std::fflush(stderr);
        } else if (startsWith(a, "--sleep=")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(a + 8)));
        } else if (startsWith(a, "--wait-for=")) {
            for (int n = 0; n < 6000 && !std::filesystem::exists(a + 11); ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (startsWith(a, "--exit=")) {
            status = std::atoi(a + 7);
        } else if (std::strcmp(a, "--crash") == 0) {
            std::signal(SIGTERM, SIG_DFL);
            std::raise(SIGTERM);
        }
    }
    return status;
}
