/*
 * Converts the stored title and maps the Windows version to a code.
 */
#include "helpers/title_text.h"

#include "platform/version.h"

namespace brimlet::helpers {

QString UnscrambleText(const QString& text) {
    QString out(text.size(), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Code 65 becomes 190, and 190 becomes 65 again. Only the low byte survives, so characters
        // above 255 cannot be restored.
        out[i] = QChar(char16_t(255 - (text[i].unicode() & 0xFF)));
    }
    return out;
}

QString ScrambledAppTitle() {
    static const char kScrambled[] =
        "\xBD\x8D\x96\x92\x93\x9A\x8B\xDF\xBA\x87\x8B\x8D\x9E\x9C\x8B\x90\x8D";
    // The explicit length leaves out the literal's closing NUL.
    return QString::fromLatin1(kScrambled, sizeof(kScrambled) - 1);
}

int WindowsVersionCodeOf(quint32 version) {
    // 0x0A03 is major 3, minor 10.
    switch (version & 0xFFFFu) {
        case 0x0003:
            return 30;
        case 0x0A03:
            return 31;
        case 0x5F03:
            return 95;
        default:
            return 0;
    }
}

int GetWindowsVersionCode() {
    return WindowsVersionCodeOf(brimlet::platform::GetVersion());
}

}  // namespace brimlet::helpers
