/*
 * The texts are built on the first call and shared by reference afterwards; AboutBlocks() picks
 * them by position, so inserting or moving one changes what the blocks show.
 */
#include "ui/about_texts.h"

namespace brimlet::ui {

const QStringList& AboutTexts() {
    static const QStringList texts = {
        QStringLiteral("Version " BRIMLET_VERSION),
        QStringLiteral("Cabinet Viewer and Extractor"),
        QStringLiteral("Looks into Microsoft Cabinet"),
        QStringLiteral("(.cab) archives, chained sets"),
        QStringLiteral("included, and takes files out"),
        QStringLiteral("with brimlet-extract."),
        QStringLiteral("Free software for Linux."),
        QStringLiteral("Decompression by libmspack,"),
        QStringLiteral("(C) Stuart Caie (LGPL 2.1)"),
        QStringLiteral("Built with Qt 6"),
    };
    return texts;
}

// value() yields an empty string past the end of the list, so a short list is harmless: with nine
// texts, the last block is empty.
std::array<QString, 5> AboutBlocks(const QStringList& t, const QString& crLf) {
    return {
        t.value(0) + crLf + crLf + t.value(1),
        QStringList{t.value(2), t.value(3), t.value(4), t.value(5)}.join(crLf),
        t.value(6) + crLf + crLf,
        t.value(7) + crLf + t.value(8) + crLf,
        t.value(9),
    };
}

}  // namespace brimlet::ui
