#pragma once

// The name and version the tool reports (--version and the first line of a listing).

namespace brimlet::tool {

inline constexpr const char* kToolBanner = "brimlet-extract " BRIMLET_VERSION;

}  // namespace brimlet::tool
