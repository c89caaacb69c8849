#pragma once

// The paths a user gives (the cabinet, /L dir): DOS form through the drive map ("C:\CABS",
// "\CABS" on the drive of the current directory) or native ("/tmp/x", "cabs/x.cab"). A
// component that does not exist as written is looked up without regard to ASCII case.

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/drive_map.h"

namespace brimlet::tool {

std::optional<std::filesystem::path> resolveUserPath(std::string_view arg,
                                                     const drives::DriveMap& map);

}  // namespace brimlet::tool
