#include "name_match.h"

#include <cstdint>

namespace brimlet::tool {

namespace {

void foldInto(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c == '/')
            c = '\\';
    }
}

// Length of the UTF-8 character at s[i] (1 for a stray byte).
size_t charLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return (uint8_t(s[i]) < 0xC0) ? 1 : n;
}

bool globMatch(std::string_view p, std::string_view s) {
    size_t pi = 0, si = 0;
    size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = ++pi;
            starS = si;
        } else if (pi < p.size() && p[pi] == '?') {
            ++pi;
            si += charLength(s, si);
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++pi;
            ++si;
        } else if (starP != std::string_view::npos) {
            pi = starP;
            starS += charLength(s, starS);
            si = starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (globMatch(pattern, name))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*") {
        return globMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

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
    std::erase_if(wild_, [&](const auto& entry) { return literal[entry.first]; });
}

bool NameMatcher::matches(std::string_view name) {
    foldInto(folded_, name);
    bool hit = false;
    if (!exact_.empty()) {
        auto it = exact_.find(folded_);
        if (it != exact_.end()) {
            for (size_t i : it->second)
                used_[i] = true;
            hit = true;
        }
    }
    for (const auto& [pattern, index] : wild_) {
        if (wildcardMatch(pattern, folded_)) {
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
