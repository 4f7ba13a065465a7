// The way down to an entry below the root, checked part by part at the moment
// of acting, never taken from an earlier check.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

// True when every folder on the way from the root (path's first rootLength code
// units) to path's last part that exists is a real folder, not a link or
// junction; parts from the first missing one on are free, as they would be made
// fresh. The last part itself is not looked at.
bool WayIsFreeOfLinks(const std::u16string& path, size_t rootLength);

} // namespace fw
