#pragma once

// The names given on the command line, matched against stored names without regard to
// ASCII case. A name that equals a stored name takes that entry and nothing else, even when
// it holds `*` or `?` (stored names may); only a name that equals no stored name is a DOS
// wildcard pattern. Exact names sit in a hash set keyed by the folded name; only the
// patterns are tried one by one.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brimlet::tool {

class NameMatcher {
public:
    explicit NameMatcher(const std::vector<std::string>& patterns);

    bool empty() const { return patterns_.empty(); }
    // Every stored name the run may match, before the first matches(): a name with `*` or
    // `?` that equals one of them stops being a pattern.
    void settle(const std::vector<std::string>& storedNames);
    // True when `name` (a display name) matches any pattern; marks the patterns it matches.
    bool matches(std::string_view name);
    // The patterns, as given, that matched nothing so far.
    std::vector<std::string> unmatched() const;

private:
    std::vector<std::string> patterns_;  // as given
    std::vector<bool> used_;
    std::unordered_map<std::string, std::vector<size_t>> exact_;  // folded name -> patterns
    std::vector<std::pair<std::string, size_t>> wild_;            // folded pattern, index
    std::string folded_;                                          // scratch
};

}  // namespace brimlet::tool
