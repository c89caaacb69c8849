/*
 * Turns batch text into commands without running them. ParseBatchText splits the text and gives
 * each line to ParseBatchLine, which drops lines with nothing to run and walks the rest with one
 * position that ReadArgument moves on. A faulty line stays in the result, numbered, with an error
 * in place of its command.
 */
#include "platform/batch_interpreter.h"

#include "platform/command_line.h"
#include "platform/dos_drives.h"
#include "platform/dos_text.h"

namespace brimlet::platform {

namespace {

bool startsWithWord(QStringView line, QStringView word) {
    if (line.size() < word.size() || !EqualsIgnoringCase(line.left(word.size()), word))
        return false;
    // A blank or the end must follow, so REMOVE.EXE is a command and not a comment.
    return line.size() == word.size() || line[word.size()] == u' ' || line[word.size()] == u'\t';
}

}  // namespace

std::optional<BatchLine> ParseBatchLine(QStringView raw) {
    // Checked before trimming, which would strip a carriage return at either end and hide the
    // fault.
    if (const std::optional<QString> fault = CommandLineFault(raw)) {
        BatchLine out;
        out.error =
            QStringLiteral("The line %1 cannot be run: %2").arg(ShowLineBreaks(raw), *fault);
        out.unusable = true;
        return out;
    }
    QStringView line = raw.trimmed();
    while (line.startsWith(u'@'))
        line = line.mid(1).trimmed();
    if (line.isEmpty() || line.startsWith(u"::") || startsWithWord(line, u"REM") ||
        EqualsIgnoringCase(line.toString().simplified(), u"ECHO OFF") ||
        EqualsIgnoringCase(line.toString().simplified(), u"ECHO ON"))
        return std::nullopt;

    BatchLine out;
    BatchCommand command;
    qsizetype pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
            ++pos;
        if (pos >= line.size())
            break;
        // A redirection may stand anywhere: A.EXE >> O.TXT /V gives the arguments A.EXE and /V,
        // with append set. Of several, the last decides both file and mode.
        if (line[pos] == u'>') {
            ++pos;
            command.append = pos < line.size() && line[pos] == u'>';
            if (command.append)
                ++pos;
            // Nothing comes back at the end of the line, an empty string for "" or a further '>';
            // neither names a file.
            auto target = ReadArgument(line, pos, true);
            if (!target || target->isEmpty()) {
                out.error = QStringLiteral("A redirection names no file");
                return out;
            }
            command.outputFile = *target;
            continue;
        }
        if (auto arg = ReadArgument(line, pos, true))
            command.arguments << *arg;
    }
    if (command.arguments.isEmpty()) {
        out.error = QStringLiteral("A redirection without a command");
        return out;
    }
    out.command = std::move(command);
    return out;
}

std::vector<BatchLine> ParseBatchText(const QByteArray& text) {
    std::vector<BatchLine> out;
    const QString decoded = QString::fromUtf8(text);
    int number = 0;
    for (QStringView line : QStringView(decoded).split(u'\n')) {
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (auto parsed = ParseBatchLine(line)) {
            parsed->number = number;
            out.push_back(std::move(*parsed));
        }
    }
    return out;
}

QString RedirectionTarget(const QString& written) {
    if (written.startsWith(u'/'))
        return written;
    return DosDrives::instance().toNative(written);
}

}  // namespace brimlet::platform
