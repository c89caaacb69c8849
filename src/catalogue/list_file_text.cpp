#include "catalogue/list_file_text.h"

#include <algorithm>
#include <limits>

#include "common/ascii.h"
#include "platform/dos_text.h"
#include "platform/legacy_text.h"

namespace brimlet::catalogue {

namespace {

template <typename Char>
qint64 leadingNumber(const Char* text, qsizetype size) {
    qsizetype i = 0;
    while (i < size && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    qint64 value = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<qint32>::max()) {
            value = std::numeric_limits<qint32>::max();
            break;
        }
    }
    return negative ? -value : value;
}

}  // namespace

QString DecodeListFileText(const QByteArray& bytes) {
    return platform::DecodeUtf8OrWindows1252(bytes);
}

QByteArray ListFileTextAsUtf8(QByteArray bytes) {
    if (QByteArrayView(bytes).isValidUtf8())
        return bytes;
    return platform::DecodeUtf8OrWindows1252(bytes).toUtf8();
}

qint64 LeadingNumber(QStringView text) {
    return leadingNumber(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

qint64 LeadingNumber(QByteArrayView text) {
    return leadingNumber(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

ListFileHeader ParseListFileHeader(QStringView line) {
    return {LeadingNumber(line.left(5)), line.mid(6).toString()};
}

LineSplitter::LineSplitter(QByteArrayView text, qsizetype start)
    : begin_(text.data()),
      pos_(begin_ + std::clamp<qsizetype>(start, 0, text.size())),
      end_(begin_ + text.size()),
      nextCr_(find(pos_, '\r')),
      nextLf_(find(pos_, '\n')) {}

bool LineSplitter::next(QByteArrayView& line) {
    if (pos_ >= end_)
        return false;
    // Each search runs on from where the last one of its character stopped, so the text is
    // searched once for each of the two, whichever line ends it holds.
    if (nextCr_ < pos_)
        nextCr_ = find(pos_, '\r');
    if (nextLf_ < pos_)
        nextLf_ = find(pos_, '\n');
    const char* eol = std::min(nextCr_, nextLf_);
    line = QByteArrayView(pos_, eol - pos_);
    pos_ = eol;
    if (pos_ < end_)
        pos_ += (*pos_ == '\r' && pos_ + 1 < end_ && pos_[1] == '\n') ? 2 : 1;
    return true;
}

void LineCensus::feed(QByteArrayView piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (p < end && afterCr_ && *p == '\n')
        ++p;  // the LF of a CR LF split between two pieces
    afterCr_ = false;
    auto find = [end](const char* from, char c) {
        if (from >= end)
            return end;  // also for an empty piece, whose data may be null
        const void* hit = std::memchr(from, c, size_t(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* nextCr = find(p, '\r');
    const char* nextLf = find(p, '\n');
    while (p < end) {
        if (nextCr < p)
            nextCr = find(p, '\r');
        if (nextLf < p)
            nextLf = find(p, '\n');
        const char* eol = std::min(nextCr, nextLf);
        current_ += eol - p;
        if (!overlong_ && current_ > longest_)
            overlong_ = ended_ + 1;
        if (eol == end)
            break;
        ++ended_;
        current_ = 0;
        p = eol + 1;
        if (*eol == '\r') {
            if (p == end)
                afterCr_ = true;
            else if (*p == '\n')
                ++p;
        }
    }
}

bool IsCabinetLine(QStringView line) {
    return line.size() >= 8 && platform::EqualsIgnoringCase(line.left(8), u"CABINET ");
}

bool IsCabinetLine(QByteArrayView line) {
    static constexpr char kCabinet[] = "cabinet ";
    if (line.size() < 8)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (common::asciiLower(line[i]) != kCabinet[i])
            return false;
    }
    return true;
}

}  // namespace brimlet::catalogue
