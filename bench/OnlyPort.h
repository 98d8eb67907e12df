#pragma once

#include <optional>
#include <string>

#include "platform/PortMap.h"

namespace bench {

// A port map on which `name` (e.g. "COM1") is the simulator's pty and no
// other port exists: no device folder is searched, so a benchmark never
// opens a real serial device.
inline platform::PortMap OnlyPort(const std::string& name, const std::string& path) {
    return platform::PortMap(nullptr, "", [name, path](const std::string& asked) -> std::optional<std::string> {
        if (asked == name) return path;
        return std::nullopt;
    });
}

}  // namespace bench
