// The host folder that the PC shows as its programs' folder (directories.program).
#ifndef WIN32_PROGRAMS_FOLDER_HPP
#define WIN32_PROGRAMS_FOLDER_HPP

#include <string>

namespace win32 {

// The build's programs folder: every program of the PC with its batch files and translations,
// as an installer lays them out. Every process of the build sees the same folder there, whatever
// folder its own executable lies in, so that the programs agree on their own files.
const std::string& programs_folder();

} // namespace win32

#endif
