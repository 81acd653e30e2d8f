// WOW64 file-system redirection of the calling thread: System32 shows SysWOW64 to a 32-bit
// program until it switches redirection off.
#ifndef WIN32_REDIRECTION_HPP
#define WIN32_REDIRECTION_HPP

namespace win32 {

bool redirection_active();

} // namespace win32

#endif
