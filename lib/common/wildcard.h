#pragma once

// DOS wildcard patterns: `*` any run of characters (a `\` included: `*.DLL` matches
// `SYSTEM\FOO.DLL`), `?` any one character, everything else itself.
//
// Two callers, two readings of the details, each chosen by an option:
// - UTF-8 names (the cabinet tool): `?` is one UTF-8 character; UTF-16 text (the program's
//   file choosers): `?` is one UTF-16 unit.
// - `foldCase`: ASCII letters without regard to case; off for text the caller folded
//   already (the tool folds every name once, not once per pattern).
// - `dotStarMatchesBare`: a pattern ending in ".*" also matches a name without an extension
//   (`*.*` is every file), as DOS's EXTRACT takes its names; the choosers' filters ("*.caf")
//   never end so and leave it off.

#include <string_view>

namespace brimlet::common {

struct WildcardOptions {
    bool foldCase = true;
    bool dotStarMatchesBare = false;
};

bool wildcardMatch(std::string_view pattern, std::string_view name, WildcardOptions options);
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name, WildcardOptions options);

}  // namespace brimlet::common
