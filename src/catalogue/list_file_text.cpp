#include "catalogue/list_file_text.h"

#include <limits>

#include "platform/dos_text.h"
#include "platform/legacy_text.h"

namespace brimlet::catalogue {

QString DecodeListFileText(const QByteArray& bytes) {
    return platform::DecodeUtf8OrWindows1252(bytes);
}

qint64 LeadingNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max()) {
            value = std::numeric_limits<qint32>::max();
            break;
        }
    }
    return negative ? -value : value;
}

ListFileHeader ParseListFileHeader(QStringView line) {
    return {LeadingNumber(line.left(5)), line.mid(6).toString()};
}

bool IsCabinetLine(QStringView line) {
    return line.size() >= 8 && platform::EqualsIgnoringCase(line.left(8), u"CABINET ");
}

}  // namespace brimlet::catalogue
