#include "platform/dos_text.h"

#include <QList>

namespace brimlet::platform {

namespace {

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

}  // namespace

QString UpperCase(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    }
    return out;
}

QString LowerCase(QStringView s) {
    QString out = s.toString();
    for (QChar& c : out)
        c = QChar(foldAscii(c.unicode()));
    return out;
}

bool EqualsIgnoringCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    }
    return true;
}

bool MatchesPattern(QStringView name, QStringView pattern) {
    // Iterative matcher with one backtracking point for the last '*': linear in practice.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || foldAscii(pattern[p].unicode()) ==
                                                                    foldAscii(name[n].unicode()))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool MatchesPatternList(QStringView name, QStringView patterns) {
    for (QStringView pattern : patterns.split(u';')) {
        pattern = pattern.trimmed();
        if (!pattern.isEmpty() && MatchesPattern(name, pattern))
            return true;
    }
    return false;
}

}  // namespace brimlet::platform
