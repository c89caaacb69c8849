#pragma once

// Case of ASCII letters only, as DOS and Windows compare file names: bytes of UTF-8
// characters (and UTF-16 units) outside A-Z and a-z pass unchanged, so that a name survives
// every round trip.

#include <string>
#include <string_view>

namespace brimlet::common {

template <typename Char>
constexpr bool isAsciiLetter(Char c) {
    return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z'));
}

template <typename Char>
constexpr Char asciiLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? Char(c - Char('A') + Char('a')) : c;
}

template <typename Char>
constexpr Char asciiUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? Char(c - Char('a') + Char('A')) : c;
}

// A whole string, in place or as a copy.
inline void lowerInPlace(std::string& s) {
    for (char& c : s)
        c = asciiLower(c);
}
inline void upperInPlace(std::string& s) {
    for (char& c : s)
        c = asciiUpper(c);
}
inline std::string toAsciiLower(std::string_view s) {
    std::string out(s);
    lowerInPlace(out);
    return out;
}
inline std::string toAsciiUpper(std::string_view s) {
    std::string out(s);
    upperInPlace(out);
    return out;
}

template <typename Char>
constexpr bool equalsIgnoringAsciiCase(std::basic_string_view<Char> a,
                                       std::basic_string_view<Char> b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}
inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return equalsIgnoringAsciiCase<char>(a, b);
}

}  // namespace brimlet::common
