#pragma once

// The two things the tool does: list a cabinet (or the chain from it) and extract from it.

#include "command_line.h"
#include "reporter.h"

namespace brimlet::tool {

class CabinetSet;

// Opens the given cabinet and, with /A, every cabinet after it. False when the given
// cabinet itself cannot be opened (reported).
bool loadCabinets(const Options& options, CabinetSet& set, Reporter& report);

// Reports the set's collected warnings.
void reportWarnings(CabinetSet& set, Reporter& report);

int runList(const Options& options, Reporter& report);
int runExtract(const Options& options, Reporter& report);

}  // namespace brimlet::tool
