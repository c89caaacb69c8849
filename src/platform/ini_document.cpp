/*
 * Splits INI bytes into classified lines, finds keys by section and name, and joins the lines
 * again for writing. Each key line holds the index of its section line, so lookups need no second
 * pass over the structure, but an insertion has to renumber the keys below it. Names are decoded
 * once while parsing; values stay as bytes and are decoded when asked for. An edit goes through
 * makeLine or updates the line's bytes and value offset together.
 */
#include "platform/ini_document.h"

#include "platform/legacy_text.h"

namespace brimlet::platform {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int skipBlanks(const QByteArray& b, int at) {
    while (at < b.size() && isBlank(b[at]))
        ++at;
    return at;
}

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString DecodeIniText(const QByteArray& bytes) {
    // A leading U+FEFF here is part of a name or value: the file's own byte-order mark is
    // skipped before its first line is taken apart.
    return DecodeUtf8OrWindows1252(bytes);
}

IniDocument::Line IniDocument::makeLine(QByteArray bytes, QByteArray end, int section, bool first) {
    Line line;
    line.bytes = std::move(bytes);
    line.end = std::move(end);
    int at = (first && line.bytes.startsWith("\xEF\xBB\xBF")) ? 3 : 0;  // a UTF-8 mark
    at = skipBlanks(line.bytes, at);
    const QByteArray& b = line.bytes;
    // A lone CR counts as blank too; it remains when a line ends in CR CR LF, or when the last
    // line is a CR without LF.
    if (at == b.size() || (at == b.size() - 1 && b[at] == '\r')) {
        line.kind = Kind::Blank;
    } else if (b[at] == ';') {
        line.kind = Kind::Comment;
    } else if (b[at] == '[') {
        int close = b.indexOf(']', at + 1);
        line.kind = Kind::Section;
        // Without a closing bracket the rest of the line is the name; text after the bracket is
        // ignored.
        line.name = DecodeIniText(b.mid(at + 1, close < 0 ? -1 : close - at - 1)).trimmed();
    } else if (int eq = b.indexOf('=', at); eq >= 0) {
        line.kind = Kind::Key;
        line.name = DecodeIniText(b.mid(at, eq - at)).trimmed();
        // For "key =  v" the '=' is at 4 and the value starts at byte 7.
        line.valueAt = skipBlanks(b, eq + 1);
        line.section = section;
    }
    return line;
}

IniDocument IniDocument::parse(const QByteArray& bytes) {
    IniDocument doc;
    int section = -1;
    bool endKnown = false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', at);
        qsizetype stop = nl < 0 ? bytes.size() : nl;
        QByteArray end;
        if (nl >= 0) {
            bool crlf = nl > at && bytes[nl - 1] == '\r';
            if (crlf)
                --stop;
            end = crlf ? "\r\n" : "\n";
            if (!endKnown)
                doc.lineEnd_ = end;
            endKnown = true;
        }
        Line line = makeLine(bytes.mid(at, stop - at), end, section, doc.lines_.empty());
        // Taken before the push, so the size is the index this section line is about to get; the
        // keys that follow refer to it.
        if (line.kind == Kind::Section)
            section = int(doc.lines_.size());
        doc.lines_.push_back(std::move(line));
        at = nl < 0 ? bytes.size() : nl + 1;
    }
    return doc;
}

int IniDocument::findSection(const QString& section) const {
    for (int i = 0; i < int(lines_.size()); ++i) {
        if (lines_[i].kind == Kind::Section && sameName(lines_[i].name, section))
            return i;
    }
    return -1;
}

// Keys above the first section have section -1 and are not found.
int IniDocument::findKey(const QString& section, const QString& key) const {
    // A section that appears more than once is read as one: the first such key wins.
    for (int i = 0; i < int(lines_.size()); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Key && l.section >= 0 && sameName(l.name, key) &&
            sameName(lines_[l.section].name, section)) {
            return i;
        }
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty())
        return std::nullopt;
    int i = findKey(s, k);
    if (i < 0)
        return std::nullopt;
    const Line& l = lines_[i];
    // Name and value are decoded separately, so a Windows-1252 value does not affect how a UTF-8
    // name on the same line reads.
    QString v = DecodeIniText(l.bytes.mid(l.valueAt)).trimmed();
    // Trimming comes first, so blanks inside the quotes survive. A single quote character alone is
    // too short to be a pair and is kept.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    auto hasBreak = [](const QString& t) { return t.contains('\n') || t.contains('\r'); };
    // Every refusal happens here, before the first change to the lines.
    if (s.isEmpty() || k.isEmpty() || hasBreak(s) || hasBreak(k) || hasBreak(value) ||
        s.contains(']') || k.contains('=') || k.startsWith('[') || k.startsWith(';')) {
        return false;
    }
    const QByteArray keyLine = k.toUtf8() + '=' + value.toUtf8();

    if (int i = findKey(s, k); i >= 0) {
        // Windows writes a replaced key as KEY=VALUE: the file's spelling of the name, without
        // the blanks around it or before the value.
        Line& l = lines_[i];
        const int at = skipBlanks(l.bytes, 0);
        const QByteArray name = l.bytes.mid(at, l.bytes.indexOf('=', at) - at).trimmed();
        l.bytes = name + '=' + value.toUtf8();
        // The offset has to follow the new bytes, or a later value() would cut in the wrong place.
        // "  Key = old" set to "new" becomes "Key=new" with offset 4.
        l.valueAt = int(name.size()) + 1;
        return true;
    }
    // A last line without a line end would otherwise run together with the line added after it.
    auto endLast = [this] {
        if (!lines_.empty() && lines_.back().end.isEmpty())
            lines_.back().end = lineEnd_;
    };
    int head = findSection(s);
    if (head < 0) {
        endLast();
        if (!lines_.empty() && lines_.back().kind != Kind::Blank) {
            lines_.push_back(makeLine(QByteArray(), lineEnd_, -1, false));
        }
        int at = int(lines_.size());
        // The header's own index is what the key line below takes as its section.
        lines_.push_back(makeLine('[' + s.toUtf8() + ']', lineEnd_, -1, at == 0));
        lines_.push_back(makeLine(keyLine, lineEnd_, at, false));
        return true;
    }
    // Trailing blank lines stay below the new key, which keeps the gap before the next section. In
    // a section without other lines the key goes right under the header.
    int last = head;
    for (int i = head + 1; i < int(lines_.size()) && lines_[i].kind != Kind::Section; ++i) {
        if (lines_[i].kind != Kind::Blank)
            last = i;
    }
    if (lines_[last].end.isEmpty())
        lines_[last].end = lineEnd_;
    lines_.insert(lines_.begin() + last + 1, makeLine(keyLine, lineEnd_, head, false));
    // Section indices of the keys below the new line moved down by one.
    for (int i = last + 2; i < int(lines_.size()); ++i) {
        // With [a] at 0, its key at 1, a blank at 2 and [b] at 3, a new key for [a] goes in at 2.
        // [b] moves to 4, so its keys change from 3 to 4.
        if (lines_[i].section > last)
            ++lines_[i].section;
    }
    return true;
}

QByteArray IniDocument::toBytes() const {
    QByteArray out;
    for (const Line& l : lines_)
        out += l.bytes + l.end;
    return out;
}

}  // namespace brimlet::platform
