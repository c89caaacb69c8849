#include "catalogue/list_file_text.h"

#include <QIODevice>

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

namespace {

// The length of the UTF-8 sequence a lead byte begins; 1 for any other byte (which the check
// of the piece then judges).
qsizetype sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

}  // namespace

void Utf8Check::feed(QByteArrayView piece) {
    if (!valid_ || piece.isEmpty())
        return;
    if (pendingSize_ > 0) {
        // The sequence begun before is completed from this piece's first bytes.
        const qsizetype need = sequenceLength(static_cast<unsigned char>(pending_[0]));
        const qsizetype take = std::min(need - pendingSize_, piece.size());
        std::memcpy(pending_ + pendingSize_, piece.data(), size_t(take));
        pendingSize_ += take;
        piece = piece.sliced(take);
        if (pendingSize_ < need)
            return;
        valid_ = QByteArrayView(pending_, pendingSize_).isValidUtf8();
        pendingSize_ = 0;
        if (!valid_)
            return;
    }
    // A sequence that the piece ends before its last byte is kept for the next piece. Cut
    // before its lead byte, the pieces are valid each exactly when they are valid together.
    qsizetype cut = piece.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, piece.size()); ++back) {
        const auto byte = static_cast<unsigned char>(piece[piece.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (sequenceLength(byte) > back)
            cut = piece.size() - back;
        break;
    }
    valid_ = piece.first(cut).isValidUtf8();
    pendingSize_ = piece.size() - cut;
    std::memcpy(pending_, piece.data() + cut, size_t(pendingSize_));
}

BlockLines::BlockLines(QIODevice& device, qint64 maxBytes, qint64 maxLines, bool skipByteOrderMark,
                       qsizetype blockSize)
    : device_(device),
      maxBytes_(maxBytes),
      maxLines_(maxLines),
      skipBom_(skipByteOrderMark),
      block_(size_t(std::max<qsizetype>(blockSize, 4))) {}

bool BlockLines::fill() {
    const qint64 want = std::min<qint64>(qint64(block_.size()), maxBytes_ - consumed_);
    const qint64 got = want > 0 ? device_.read(block_.data(), want) : 0;
    if (got <= 0) {
        atEnd_ = true;  // a read error ends the text as the end of the file does
        return false;
    }
    pos_ = block_.data();
    end_ = pos_ + got;
    if (skipBom_ && consumed_ == 0 && got >= 3 && std::memcmp(pos_, "\xEF\xBB\xBF", 3) == 0)
        pos_ += 3;
    nextCr_ = find('\r');
    nextLf_ = find('\n');
    consumed_ += got;
    return true;
}

bool BlockLines::next(QByteArrayView& line) {
    if (partialGiven_) {
        partial_.clear();
        partialGiven_ = false;
    }
    if (lines_ >= maxLines_)
        return false;
    for (;;) {
        if (pos_ == end_) {
            if (!atEnd_ && fill())
                continue;
            if (partial_.isEmpty())
                return false;
            // The last line, ended by the end of the file.
            partialGiven_ = true;
            line = partial_;
            ++lines_;
            return true;
        }
        if (afterCr_) {
            afterCr_ = false;
            if (*pos_ == '\n') {
                ++pos_;  // the LF of a CR LF split between two blocks
                continue;
            }
        }
        // As in LineSplitter, each search runs on from where the last one of its character
        // stopped.
        if (nextCr_ < pos_)
            nextCr_ = find('\r');
        if (nextLf_ < pos_)
            nextLf_ = find('\n');
        const char* eol = std::min(nextCr_, nextLf_);
        if (eol == end_) {
            partial_.append(pos_, end_ - pos_);
            pos_ = end_;
            continue;
        }
        const QByteArrayView piece(pos_, eol - pos_);
        pos_ = eol + 1;
        if (*eol == '\r') {
            if (pos_ == end_)
                afterCr_ = true;
            else if (*pos_ == '\n')
                ++pos_;
        }
        if (partial_.isEmpty()) {
            line = piece;
        } else {
            partial_.append(piece);
            partialGiven_ = true;
            line = partial_;
        }
        ++lines_;
        return true;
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
