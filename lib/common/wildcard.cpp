/*
 * Matches a whole name against a DOS wildcard pattern, in UTF-8 or UTF-16. Both public overloads
 * go through match, which tries the pattern as given and then, if the option allows, without its
 * trailing dot and star. globMatch does the scanning, and charLength is the step that differs
 * between the encodings.
 */
#include "common/wildcard.h"

#include <cstdint>

#include "common/ascii.h"

namespace brimlet::common {

namespace {

// How many units the character at s[i] takes: one UTF-8 character (1 for a stray byte), or
// one UTF-16 unit.
size_t charLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && (uint8_t(s[i + n]) & 0xC0) == 0x80)
        ++n;
    // ASCII and stray continuation bytes take one unit; the count above matters only after a lead
    // byte.
    return (uint8_t(s[i]) < 0xC0) ? 1 : n;
}
size_t charLength(std::u16string_view, size_t) {
    return 1;
}

// Iterative matcher with one backtracking point for the last `*`: linear in practice.
template <typename Char>
bool globMatch(std::basic_string_view<Char> p, std::basic_string_view<Char> s, bool fold) {
    const auto same = [fold](Char a, Char b) {
        return fold ? asciiLower(a) == asciiLower(b) : a == b;
    };
    size_t pi = 0, si = 0;
    size_t starP = std::basic_string_view<Char>::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == Char('*')) {
            starP = ++pi;
            starS = si;
        } else if (pi < p.size() && p[pi] == Char('?')) {
            ++pi;
            si += charLength(s, si);
        } else if (pi < p.size() && same(p[pi], s[si])) {
            ++pi;
            ++si;
        } else if (starP != std::basic_string_view<Char>::npos) {
            // The last star takes one more whole character and the rest is tried again: for *ab on
            // aab, b fails against the second a, so starS goes from 0 to 1 and ab then matches.
            pi = starP;
            starS += charLength(s, starS);
            si = starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == Char('*'))
        ++pi;
    return pi == p.size();
}

template <typename Char>
bool match(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
           WildcardOptions options) {
    if (globMatch(pattern, name, options.foldCase))
        return true;
    const size_t n = pattern.size();
    // README.* first fails on README for want of a dot, then matches as plain README.
    if (options.dotStarMatchesBare && n >= 2 && pattern[n - 2] == Char('.') &&
        pattern[n - 1] == Char('*')) {
        return globMatch(pattern.substr(0, n - 2), name, options.foldCase);
    }
    return false;
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name, WildcardOptions options) {
    return match(pattern, name, options);
}

bool wildcardMatch(std::u16string_view pattern, std::u16string_view name, WildcardOptions options) {
    return match(pattern, name, options);
}

}  // namespace brimlet::common
