#pragma once

// What the about window says: ten fixed texts arranged into five information blocks.

#include <QString>
#include <QStringList>

#include <array>

namespace brimlet::ui {

// The ten texts, in order.
const QStringList& AboutTexts();

// The five blocks, lines separated by crLf: block 1 is text 1, two line ends and text 2;
// block 2 texts 3 to 6 on lines of their own; block 3 text 7 and two line ends; block 4
// texts 8 and 9, each followed by a line end; block 5 text 10.
std::array<QString, 5> AboutBlocks(const QStringList& texts, const QString& crLf);

}  // namespace brimlet::ui
