/*
 * Holds the process-wide values in one object, built on first use and open to change through the
 * reference.
 */
#include "helpers/process_values.h"

namespace brimlet::helpers {

ProcessValues& Process() {
    static ProcessValues values{QString(), QStringLiteral("\r\n"), 0};
    return values;
}

QString DisplayName() {
    return QStringLiteral("Brimlet");
}

QString MessageTitle() {
    return DisplayName() + QStringLiteral("...");
}

}  // namespace brimlet::helpers
