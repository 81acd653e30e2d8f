/* Where a Windows path meets a host file API (C++ streams, gettext, Qt file classes): on Windows
 * the path itself, here the host file of the simulated PC that the path names. */
#ifndef HOST_PATH_H
#define HOST_PATH_H

#include <string>

std::string host_path(const std::string& windows_path);

/* The other way, for the places where a host file API hands a path back (a file dialog): the
 * Windows path of a host file on one of the PC's drives or in the programs' folder; empty when the
 * file lies elsewhere. On Windows the path itself. */
std::string windows_path(const std::string& host_path);

#endif
