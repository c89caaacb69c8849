/*
 * GetVersion() looks at the environment and the PATH afresh on each call, unless
 * SetVersionForTesting() has stored an override.
 */
#include "platform/version.h"

#include <QStandardPaths>

#include <atomic>

namespace brimlet::platform {

namespace {

// 0 stands for "no override": neither version word is 0.
std::atomic<quint32> versionOverride{0};

}  // namespace

quint32 GetVersion() {
    if (quint32 v = versionOverride.load())
        return v;
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool opener = !QStandardPaths::findExecutable("xdg-open").isEmpty();
    return display && opener ? kVersionWindows95 : kVersionWindows31;
}

void SetVersionForTesting(std::optional<quint32> version) {
    // No value is stored as 0, which ends the override; passing 0 itself does the same.
    versionOverride.store(version.value_or(0));
}

}  // namespace brimlet::platform
