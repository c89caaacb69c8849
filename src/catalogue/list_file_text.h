#pragma once

// The text of list files: their bytes decoded, and their lines told apart.
//
// A list file is a header line ("00003 C:\DISKS\SET_01.CAB": a five-digit entry count, a
// blank, the first cabinet's path), then cabinet lines ("Cabinet SET_01.CAB") and file lines
// ("setup.inf<TAB>0": name, TAB, cabinet index), each ending with CR LF. A reader takes CR,
// LF and CR LF alike for the end of a line, as editors on every system write one of them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <vector>

class QIODevice;

namespace brimlet::catalogue {

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString DecodeListFileText(const QByteArray& bytes);
// The same text as UTF-8: the bytes themselves when they are valid UTF-8, otherwise their
// Windows-1252 characters encoded as UTF-8.
QByteArray ListFileTextAsUtf8(QByteArray bytes);

// The numeric value of a text's leading decimal digits (after blanks, with a sign), as a
// string-to-number conversion that stops at the first other character reads it; 0 when
// there are none. Values beyond 32 bits are clamped.
qint64 LeadingNumber(QStringView text);
qint64 LeadingNumber(QByteArrayView text);

struct ListFileHeader {
    qint64 entryCount = 0;  // the leading digits
    QString cabinetPath;    // from character 7 on
};
ListFileHeader ParseListFileHeader(QStringView line);

// No line of a list file comes near this length (a name has at most a few hundred bytes, a
// path a few thousand): a longer line means the file is something else, and it is not read.
inline constexpr qsizetype kLongestListFileLine = 64 * 1024;

// The lines of a text, each without its line end: CR LF, LF or a CR alone. A text that ends
// without a line end still ends its last line; an empty text has no lines.
class LineSplitter {
public:
    explicit LineSplitter(QByteArrayView text, qsizetype start = 0);
    // The next line; false at the end of the text.
    bool next(QByteArrayView& line);
    // Where the next line begins.
    qsizetype position() const { return qsizetype(pos_ - begin_); }

private:
    const char* find(const char* from, char c) const {
        if (from >= end_)
            return end_;  // also for an empty text, whose data may be null
        const void* hit = std::memchr(from, c, size_t(end_ - from));
        return hit ? static_cast<const char*>(hit) : end_;
    }

    const char* begin_;
    const char* pos_;
    const char* end_;
    const char* nextCr_;  // the next CR at or after pos_, or end_
    const char* nextLf_;  // the next LF at or after pos_, or end_
};

// The lines of a text read in pieces (a file read block by block): how many there are, and
// the first that is longer than a limit, with the line ends as LineSplitter sees them.
class LineCensus {
public:
    explicit LineCensus(qsizetype longest = kLongestListFileLine) : longest_(longest) {}
    void feed(QByteArrayView piece);
    // The lines so far, a last one without its line end included.
    qint64 lines() const { return ended_ + (current_ > 0 ? 1 : 0); }
    // The 1-based number of the first line longer than the limit; 0 while there is none.
    qint64 overlongLine() const { return overlong_; }

private:
    qsizetype longest_;
    qint64 ended_ = 0;      // lines ended by a line end
    qint64 current_ = 0;    // bytes of the line begun and not ended
    bool afterCr_ = false;  // the last piece ended with a CR (an LF next belongs to it)
    qint64 overlong_ = 0;
};

// Whether bytes read in pieces are valid UTF-8 (as QByteArrayView::isValidUtf8 says of them
// all at once): a sequence may be split between two pieces.
class Utf8Check {
public:
    void feed(QByteArrayView piece);
    // True when every piece so far was valid and the last one ended no sequence half-way.
    bool valid() const { return valid_ && pendingSize_ == 0; }

private:
    bool valid_ = true;
    char pending_[4] = {};  // a sequence begun at the end of the last piece
    qsizetype pendingSize_ = 0;
};

// The lines of a file read block by block, with the line ends as LineSplitter sees them: a
// line may be split between blocks, and a CR at the end of one block and an LF at the start
// of the next are one line end. A byte-order mark at the start is left out when asked. It
// reads no further than `maxBytes` bytes and gives no more than `maxLines` lines (a census
// of the file found them), so a file that grew meanwhile does not give more. Blocks are at
// least 4 bytes, so that the first holds the whole mark.
class BlockLines {
public:
    BlockLines(QIODevice& device, qint64 maxBytes, qint64 maxLines, bool skipByteOrderMark,
               qsizetype blockSize = 64 * 1024);
    // The next line, valid until the next call; false at the end.
    bool next(QByteArrayView& line);
    // The bytes read from the device so far.
    qint64 consumed() const { return consumed_; }

private:
    bool fill();
    const char* find(char c) const {
        const void* hit = std::memchr(pos_, c, size_t(end_ - pos_));
        return hit ? static_cast<const char*>(hit) : end_;
    }

    QIODevice& device_;
    qint64 maxBytes_;
    qint64 maxLines_;
    bool skipBom_;
    std::vector<char> block_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    const char* nextCr_ = nullptr;  // the next CR at or after pos_ in the block, or end_
    const char* nextLf_ = nullptr;  // the same for LF
    QByteArray partial_;            // the begun line of the blocks before
    bool partialGiven_ = false;     // partial_ was given out by the last call
    bool afterCr_ = false;
    bool atEnd_ = false;
    qint64 consumed_ = 0;
    qint64 lines_ = 0;
};

// A cabinet line: its first 8 characters are "CABINET " without regard to case.
bool IsCabinetLine(QStringView line);
bool IsCabinetLine(QByteArrayView line);

}  // namespace brimlet::catalogue
