/*
 * Decides which names a list of patterns selects, and which patterns selected nothing. The
 * constructor files each pattern under its folded text in exact_, and those with `*` or `?` in
 * wild_ too. settle() narrows wild_, so it has to come before the matches() calls it should
 * affect. matches() sets the flags in used_ that unmatched() reads afterwards. Both settle() and
 * matches() overwrite folded_, so calls on one object must not overlap.
 */
#include "name_match.h"

#include <cstdint>

#include "common/ascii.h"
#include "common/wildcard.h"

namespace brimlet::tool {

namespace {

// Names and patterns are folded once; `*.*` is every file, as EXTRACT.EXE takes it.
constexpr common::WildcardOptions kToolPatterns{.foldCase = false, .dotStarMatchesBare = true};

void foldInto(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out) {
        c = common::asciiLower(c);
        if (c == '/')
            c = '\\';
    }
}

}  // namespace

NameMatcher::NameMatcher(const std::vector<std::string>& patterns)
    : patterns_(patterns), used_(patterns.size(), false) {
    std::string folded;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        foldInto(folded, patterns_[i]);
        // Every name is looked up as it is; settle() decides which ones are patterns too.
        exact_[folded].push_back(i);
        if (folded.find_first_of("*?") != std::string::npos)
            wild_.emplace_back(folded, i);
    }
}

void NameMatcher::settle(const std::vector<std::string>& storedNames) {
    if (wild_.empty())
        return;
    std::unordered_map<std::string, bool> literal;  // folded pattern -> equals a stored name
    for (const auto& entry : wild_)
        literal.emplace(entry.first, false);
    for (const std::string& name : storedNames) {
        foldInto(folded_, name);
        if (auto it = literal.find(folded_); it != literal.end())
            it->second = true;
    }
    // With a stored name `a*.txt`, the pattern `A*.TXT` leaves wild_ and then hits that name
    // alone, through exact_, not `ab.txt`.
    std::erase_if(wild_, [&](const auto& entry) { return literal[entry.first]; });
}

bool NameMatcher::matches(std::string_view name) {
    foldInto(folded_, name);
    bool hit = false;
    if (!exact_.empty()) {
        auto it = exact_.find(folded_);
        if (it != exact_.end()) {
            // Patterns that fold alike, such as `A/b` and `a\b`, share one entry.
            for (size_t i : it->second)
                used_[i] = true;
            hit = true;
        }
    }
    // No stop at the first hit: overlapping patterns must each be marked, or unmatched() would
    // list them.
    for (const auto& [pattern, index] : wild_) {
        if (common::wildcardMatch(pattern, folded_, kToolPatterns)) {
            used_[index] = true;
            hit = true;
        }
    }
    return hit;
}

std::vector<std::string> NameMatcher::unmatched() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        if (!used_[i])
            out.push_back(patterns_[i]);
    }
    return out;
}

}  // namespace brimlet::tool
