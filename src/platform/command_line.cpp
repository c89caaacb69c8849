/*
 * Reads and writes command lines as matching halves: QuoteArgument doubles the backslashes that
 * ReadArgument halves, so the two must change together. ReadArgument is the one scanner, called
 * again and again with a position it moves on, by SplitCommandLine and by the batch parser.
 * CommandLineFault finds the characters a line cannot carry, and ShowLineBreaks makes them
 * visible.
 */
#include "platform/command_line.h"

namespace brimlet::platform {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

}  // namespace

std::optional<QString> ReadArgument(QStringView line, qsizetype& pos, bool stopAtRedirect) {
    const qsizetype n = line.size();
    while (pos < n && isBlank(line[pos]))
        ++pos;
    if (pos >= n)
        return std::nullopt;

    QString arg;
    bool quoted = false;
    while (pos < n) {
        const QChar c = line[pos];
        if (c == u'\\') {
            qsizetype run = 0;
            while (pos < n && line[pos] == u'\\') {
                ++run;
                ++pos;
            }
            // Three backslashes and a quote give one backslash and a literal quote; two and a
            // quote give one backslash, and the quote opens or closes a run.
            if (pos < n && line[pos] == u'"') {
                arg += QString(run / 2, u'\\');
                if (run % 2 == 1) {
                    arg += u'"';
                    ++pos;
                }
                // An even run leaves the quote to take effect on the next pass.
            } else {
                arg += QString(run, u'\\');
            }
        } else if (c == u'"') {
            // Inside a run, "a""b" reads as a"b and the run stays open. A lone "" opens and closes
            // one, giving an empty argument rather than none.
            if (quoted && pos + 1 < n && line[pos + 1] == u'"') {
                arg += u'"';
                pos += 2;
            } else {
                quoted = !quoted;
                ++pos;
            }
        } else if (!quoted && (isBlank(c) || (stopAtRedirect && c == u'>'))) {
            break;
        } else {
            arg += c;
            ++pos;
        }
    }
    // A missing closing quote is no error: the run ends with the line.
    return arg;
}

QStringList SplitCommandLine(QStringView line) {
    QStringList out;
    qsizetype pos = 0;
    while (auto arg = ReadArgument(line, pos))
        out << *arg;
    return out;
}

QString QuoteArgument(QStringView argument) {
    // An empty argument needs quotes, or it would vanish between the blanks of a joined line.
    const bool plain = !argument.isEmpty() && !argument.contains(u' ') &&
                       !argument.contains(u'\t') && !argument.contains(u'\n') &&
                       !argument.contains(u'\r') && !argument.contains(u'"');
    if (plain)
        return argument.toString();

    QString out(u'"');
    qsizetype run = 0;  // backslashes seen and not yet written
    for (QChar c : argument) {
        if (c == u'\\') {
            ++run;
            continue;
        }
        if (c == u'"') {
            // Doubled for the reader's halving, plus one to make the quote literal: one backslash
            // before a quote becomes three.
            out += QString(2 * run + 1, u'\\');
        } else {
            out += QString(run, u'\\');
        }
        run = 0;
        out += c;
    }
    // Backslashes before the closing quote must not escape it.
    out += QString(2 * run, u'\\');
    out += u'"';
    return out;
}

QString JoinCommandLine(const QStringList& arguments) {
    QStringList quoted;
    quoted.reserve(arguments.size());
    for (const QString& a : arguments)
        quoted << QuoteArgument(a);
    return quoted.join(u' ');
}

std::optional<QString> CommandLineFault(QStringView text) {
    for (QChar c : text) {
        if (c == u'\n')
            return QStringLiteral("it holds a line feed");
        if (c == u'\r')
            return QStringLiteral("it holds a carriage return");
        if (c == QChar(0))
            return QStringLiteral("it holds a NUL character");
    }
    return std::nullopt;
}

QString ShowLineBreaks(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\n')
            out += QStringLiteral("<LF>");
        else if (c == u'\r')
            out += QStringLiteral("<CR>");
        else if (c == QChar(0))
            out += QStringLiteral("<NUL>");
        else
            out += c;
    }
    return out;
}

}  // namespace brimlet::platform
