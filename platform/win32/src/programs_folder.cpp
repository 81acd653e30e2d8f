/*
 * Gives the build's WIN32_PROGRAMS_DIR as one static string, formed on the first call.
 */
#include "programs_folder.hpp"

namespace win32 {

const std::string& programs_folder() {
    static const std::string folder = WIN32_PROGRAMS_DIR;
    return folder;
}

} // namespace win32
