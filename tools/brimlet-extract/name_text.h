#pragma once

// Stored names as the tool shows and matches them: UTF-8, with control characters as '?'.

#include <string>
#include <string_view>

namespace brimlet::tool {

// `raw` is UTF-8 when the entry carries the UTF-8 flag, otherwise Windows-1252. Bytes that
// are not valid UTF-8 and every control character (C0, DEL, C1) become '?'.
std::string displayName(std::string_view raw, bool utf8);
// The same appended to `out`, for a listing that reuses one string for every name.
void appendDisplayName(std::string& out, std::string_view raw, bool utf8);

}  // namespace brimlet::tool
