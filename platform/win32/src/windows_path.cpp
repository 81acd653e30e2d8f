// The host-to-Windows direction of the path seam (host_path.h).
#include "host_path.h"
#include "paths.hpp"

std::string windows_path(const std::string& host_path) {
    return win32::from_host(host_path).value_or(std::string());
}
