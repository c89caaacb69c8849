/*
 * Makes names stored in a cabinet fit to show as UTF-8. Each byte below 0x80 is taken as ASCII;
 * the others are decoded as UTF-8 or Windows-1252, as the caller's flag says, and encoded again.
 * Control characters and undecodable bytes come out as '?', so a name cannot break a line or drive
 * a terminal.
 */
#include "name_text.h"

#include <cstdint>

namespace brimlet::extract {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page leaves the byte undefined.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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
        // The euro sign, U+20AC, becomes E2 82 AC.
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
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so neither
    // starts a sequence.
    size_t len = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return 0;
    // Keeps the payload bits of the lead byte: for three bytes the mask is 0xFF >> 4, or 0x0F.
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
    out.reserve(raw.size());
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
                // Only one byte is skipped, so decoding picks up again at the next: E2 41 gives
                // "?A".
                ++i;
            } else {
                putUtf8(out, cp);
                i += len;
            }
        } else {
            uint32_t cp = c < 0xA0 ? kCp1252High[c - 0x80] : c;
            // 0x81 is a control code, which putUtf8 replaces.
            putUtf8(out, cp == 0 ? 0x81 : cp);  // undefined bytes are shown as '?'
            ++i;
        }
    }
    return out;
}

}  // namespace brimlet::extract
