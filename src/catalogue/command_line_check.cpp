/*
 * Goes through the parts in order and stops at the first that CommandLineFault objects to, so one
 * call shows at most one stop box.
 */
#include "catalogue/command_line_check.h"

#include "helpers/messages.h"
#include "platform/command_line.h"
#include "platform/screen_pointer.h"

namespace brimlet::catalogue {

bool CheckCommandLinePart(const CommandLinePart& part, QWidget* parent) {
    const std::optional<QString> why = platform::CommandLineFault(part.text);
    if (!why)
        return true;
    platform::SetScreenPointer(platform::kPointerNormal);
    // The text may hold the very line break being reported, so it goes through ShowLineBreaks
    // first.
    helpers::ShowStop(parent, helpers::texts::UnusableOnCommandLine(
                                  part.what, platform::ShowLineBreaks(part.text), *why));
    return false;
}

bool CheckCommandLineParts(std::initializer_list<CommandLinePart> parts, QWidget* parent) {
    for (const CommandLinePart& part : parts) {
        if (!CheckCommandLinePart(part, parent))
            return false;
    }
    // An empty list also ends here and passes.
    return true;
}

}  // namespace brimlet::catalogue
