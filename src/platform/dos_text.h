#pragma once

// Text operations with DOS meaning: case changes of ASCII letters only (so UTF-8 names
// survive every round trip) and file-name patterns.

#include <QString>
#include <QStringView>

namespace brimlet::platform {

QString UpperCase(QStringView s);
QString LowerCase(QStringView s);
bool EqualsIgnoringCase(QStringView a, QStringView b);

// True when the name matches one of the patterns of a list such as "*.caf;*.ccf": '*' any
// run of characters, '?' any one character, ASCII letters without regard to case.
bool MatchesPatternList(QStringView name, QStringView patterns);
bool MatchesPattern(QStringView name, QStringView pattern);

}  // namespace brimlet::platform
