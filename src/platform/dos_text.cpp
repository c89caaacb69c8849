/*
 * Compares and converts text with case folding limited to ASCII letters, leaving other characters
 * as they are. Pattern lists are split at semicolons and each part goes through the single-pattern
 * match.
 */
#include "platform/dos_text.h"

#include <QList>

#include "common/ascii.h"
#include "common/wildcard.h"

namespace brimlet::platform {

namespace {

// A view without a copy, valid as long as the string behind it.
std::u16string_view utf16(QStringView s) {
    return {s.utf16(), size_t(s.size())};
}

}  // namespace

QString UpperCase(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        c = QChar(common::asciiUpper(c.unicode()));
    return out;
}

QString LowerCase(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        c = QChar(common::asciiLower(c.unicode()));
    return out;
}

bool EqualsIgnoringCase(QStringView a, QStringView b) {
    return common::equalsIgnoringAsciiCase(utf16(a), utf16(b));
}

bool MatchesPattern(QStringView name, QStringView pattern) {
    // ASCII letters without regard to case; `?` is one UTF-16 unit; no ".*" rule (filters
    // such as "*.caf" never end so).
    return common::wildcardMatch(utf16(pattern), utf16(name), {});
}

bool MatchesPatternList(QStringView name, QStringView patterns) {
    for (QStringView pattern : patterns.split(u';')) {
        pattern = pattern.trimmed();
        // Empty parts are skipped, so "*.caf;;" has one pattern and an empty list matches nothing.
        if (!pattern.isEmpty() && MatchesPattern(name, pattern))
            return true;
    }
    return false;
}

}  // namespace brimlet::platform
