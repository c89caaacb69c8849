#include "platform/legacy_text.h"

#include <QStringDecoder>

#include "common/windows_1252.h"

namespace brimlet::platform {

QString DecodeUtf8OrWindows1252(const QByteArray& bytes) {
    // Every character is kept, a leading U+FEFF too: whether it is a byte-order mark is for
    // the file format to say.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.resize(bytes.size());
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out[i] = QChar(common::Windows1252ToUnicode(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

}  // namespace brimlet::platform
