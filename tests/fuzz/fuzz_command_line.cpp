// The Windows command-line rules on arbitrary arguments: each argument quoted and the line
// split again must give the same arguments back, whatever characters they hold; an argument
// that needs no quotes is written unchanged; and splitting any line must not fail.
//
// Input: the first byte picks the encoding of the rest. Even: UTF-8 (invalid bytes decode
// as replacement characters), arguments separated by 0xFF, which UTF-8 never uses. Odd:
// UTF-16 code units (two bytes each, lone surrogates allowed), arguments separated by
// 0xFFFF, a non-character.

#include <QString>
#include <QStringList>

#include "fuzz_check.h"
#include "platform/command_line.h"

using namespace brimlet::platform;

namespace {

QStringList argumentsOf(const uint8_t* data, size_t size) {
    QStringList out;
    if (size == 0)
        return out;
    const bool utf16 = data[0] & 1;
    ++data;
    --size;
    if (!utf16) {
        size_t start = 0;
        for (size_t i = 0; i <= size; ++i) {
            if (i == size || data[i] == 0xFF) {
                out << QString::fromUtf8(reinterpret_cast<const char*>(data + start),
                                         qsizetype(i - start));
                start = i + 1;
            }
        }
        return out;
    }
    QString current;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF) {
            out << current;
            current.clear();
        } else {
            current += QChar(unit);
        }
    }
    out << current;
    return out;
}

QString printable(const QStringList& list) {
    QString s;
    for (const QString& a : list) {
        s += u'[';
        for (QChar c : a)
            s += (c.unicode() >= 0x20 && c.unicode() < 0x7F)
                     ? QString(c)
                     : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        s += u']';
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList arguments = argumentsOf(data, size);

    // Quote then split: the same arguments. The first one is the program, so put one in
    // front too, so that every argument of the input is also tried in an argument's place.
    for (const QStringList& list : {arguments, QStringList{"EXTRACT.EXE"} + arguments}) {
        const QString line = JoinCommandLine(list);
        const QStringList back = SplitCommandLine(line);
        FUZZ_CHECK(back == list, "%s\nsplit as\n%s", qPrintable(printable(list)),
                   qPrintable(printable(back)));
    }

    for (const QString& a : arguments) {
        const QString quoted = QuoteArgument(a);
        const bool plain = !a.isEmpty() && !a.contains(u' ') && !a.contains(u'\t') &&
                           !a.contains(u'\n') && !a.contains(u'\r') && !a.contains(u'"');
        FUZZ_CHECK(plain == (quoted == a), "%s quoted as %s", qPrintable(printable({a})),
                   qPrintable(printable({quoted})));
        // Read from within a longer line, the argument ends where its quoting ends.
        const QString line = QStringLiteral("prog ") + quoted + QStringLiteral(" tail");
        qsizetype pos = 4;
        const auto read = ReadArgument(line, pos);
        FUZZ_CHECK(read && *read == a, "reading %s back", qPrintable(printable({quoted})));
        FUZZ_CHECK(pos == 5 + quoted.size(), "argument ended at %lld, not %lld", qlonglong(pos),
                   qlonglong(5 + quoted.size()));
    }

    // Any line splits, with or without the batch interpreter's redirections.
    const QString anyLine = arguments.join(u'\u00a0');
    SplitCommandLine(anyLine);
    qsizetype pos = 0;
    while (ReadArgument(anyLine, pos, true)) {
        if (pos < anyLine.size() && anyLine[pos] == u'>')
            ++pos;
    }
    return 0;
}
