// The PC's volumes by their GUID paths, as the mount manager names them.
#ifndef WIN32_VOLUME_GUIDS_HPP
#define WIN32_VOLUME_GUIDS_HPP

#include "machine.hpp"

#include <string>
#include <vector>

namespace win32 {

// "\\?\Volume{GUID}\" of a drive that has a volume; every drive but a network one has one.
std::string volume_guid_path(const machine::Drive& drive);
bool has_volume(const machine::Drive& drive);
// The drives with a volume, in the order the enumeration gives them: by GUID, not by letter.
std::vector<const machine::Drive*> volumes_in_order();
// The drive of "Volume{GUID}" (letters of the GUID in either case); nullptr when there is none.
const machine::Drive* drive_of_volume(const std::string& name);

} // namespace win32

#endif
