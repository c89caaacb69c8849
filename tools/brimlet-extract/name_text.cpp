/*
 * Turns a stored name's raw bytes into UTF-8 that is fit to show. Pure printable ASCII is appended
 * unchanged; otherwise each byte or UTF-8 sequence is decoded to a code point, and control
 * characters are replaced after decoding, so an encoded C1 control is caught too.
 */
#include "name_text.h"

#include <algorithm>
#include <cstdint>

#include "common/windows_1252.h"

namespace brimlet::tool {

namespace {

bool isControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

void putUtf8(std::string& out, uint32_t cp) {
    if (isControl(cp)) {
        out += '?';
    } else if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not valid
// (overlong forms, surrogates and values past U+10FFFF included).
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    auto b = [&](size_t k) { return uint8_t(s[i + k]); };
    uint8_t c = b(0);
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
    // and up would pass U+10FFFF, so none of them can lead.
    size_t len = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    // Keeps the lead byte's payload bits: E2 82 AC has len 3 and mask 0x0F, so cp goes 0x2, 0x82,
    // 0x20AC.
    cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        return 0;
    }
    return len;
}

}  // namespace

std::string displayName(std::string_view raw, bool utf8) {
    std::string out;
    appendDisplayName(out, raw, utf8);
    return out;
}

void appendDisplayName(std::string& out, std::string_view raw, bool utf8) {
    // Most names are printable ASCII, which shows as it is.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        out.append(raw);
        return;
    }
    // Only a first guess: a Windows-1252 byte such as 0x80 (the euro sign) grows to three bytes.
    out.reserve(out.size() + raw.size());
    for (size_t i = 0; i < raw.size();) {
        uint8_t c = uint8_t(raw[i]);
        if (c < 0x80) {
            out += isControl(c) ? '?' : char(c);
            ++i;
        } else if (utf8) {
            uint32_t cp = 0;
            size_t len = decodeUtf8(raw, i, cp);
            if (len == 0) {
                out += '?';
                // Skips one byte, not the length the lead byte promised, so valid text after it
                // survives: C3 41 gives "?A".
                ++i;
            } else {
                putUtf8(out, cp);
                i += len;
            }
        } else {
            // Unassigned bytes come out as C1 controls, shown as '?'.
            putUtf8(out, brimlet::common::Windows1252ToUnicode(c));
            ++i;
        }
    }
}

}  // namespace brimlet::tool
