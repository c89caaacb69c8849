#pragma once

// brimlet-extract [/Y] [/A] [/D | /E] [/L dir] cabinet [filename ...]

#include <optional>
#include <string>
#include <vector>

namespace brimlet::tool {

struct Options {
    enum class Action { List, Extract, Help, Version };
    Action action = Action::List;
    bool overwrite = false;                  // /Y
    bool wholeChain = false;                 // /A
    bool listOnly = false;                   // /D
    bool everything = false;                 // /E
    std::optional<std::string> destination;  // /L dir
    std::string cabinet;
    std::vector<std::string> names;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

ParseResult parseCommandLine(const std::vector<std::string>& args);

const char* usageText();

}  // namespace brimlet::tool
