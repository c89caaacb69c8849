#pragma once

// What the extraction benchmark needs beside the program: the catalogue's cabinets made
// with the cabinet writer, the tool started on its own and timed, and the figures of the
// process's memory.

#include <filesystem>
#include <string>
#include <vector>

namespace extraction_bench {

double medianOf(std::vector<double> v);

// A field of /proc/self/status in MB: "VmRSS" (now) or "VmHWM" (the peak since the last
// resetPeak).
long statusMb(const std::string& field);
void resetPeak();
// What the program's heap holds in use (freed memory the allocator keeps is not counted).
long heapMb();
// The most the process has held resident since it started.
long processPeakMb();

// Entry `i` of the set: a mixed-case name in one of 40 folders, so that the sorted file
// list scatters every cabinet's rows. Unique without regard to case.
std::string entryName(int i);
// "SET_01.CAB" for cabinet 0, and so on.
std::string cabinetName(int c);

// The cabinets below root/cabs (a chain, `perCabinet` entries each, one MSZIP folder per
// cabinet) and their list file root/lists/BIG.CAF. 0 when made.
int makeData(const std::filesystem::path& root, int perCabinet, int cabinets);

// Runs the program with the arguments in `folder`, its output going nowhere (`pipe`: into a
// pipe that is read as fast as it comes, as a program that follows the output reads it); its
// wall time in ms, or -1 when it failed.
double spawnMs(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& folder, bool pipe = false);

// The regular files below the folder.
size_t filesBelow(const std::filesystem::path& dir);

}  // namespace extraction_bench
