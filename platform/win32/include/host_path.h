/* Where a Windows path meets a host file API (C++ streams, gettext, Qt file classes): on Windows
 * the path itself, here the host file of the simulated PC that the path names. */
#ifndef HOST_PATH_H
#define HOST_PATH_H

#include <string>

std::string host_path(const std::string& windows_path);

#endif
