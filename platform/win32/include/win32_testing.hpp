// For tests of programs that run on the Win32 stand-in: a throw-away simulated PC and the state
// that a process keeps of it.
#ifndef WIN32_TESTING_HPP
#define WIN32_TESTING_HPP

#include "machine.hpp"

#include <string>

namespace win32 {

// Forgets the loaded PC, the current directory and the token's enabled privileges, so that the
// next call reads the PC that TAVREL_MACHINE names now. A loaded driver stays loaded: each request
// reads the card's state of the PC named then.
void reset_process_state();

// Whether the process token has the named privilege enabled now.
bool privilege_enabled(const char* name);

// A fresh default PC in a new temporary folder, named by TAVREL_MACHINE while the object lives
// (child processes see it too). Change config() and call apply() to make the change seen.
class TemporaryPc {
public:
    TemporaryPc();
    ~TemporaryPc();
    TemporaryPc(const TemporaryPc&) = delete;
    TemporaryPc& operator=(const TemporaryPc&) = delete;

    machine::Config& config() { return pc_.config(); }
    // Saves the configuration and makes this process load it again.
    void apply();
    const machine::Machine& machine() const { return pc_; }
    // The host path of a file on the PC, e.g. host("C", "Windows/notepad.exe").
    std::string host(char drive, const std::string& relative = std::string()) const;
    // Writes a file on the PC (folders created as needed).
    void write(char drive, const std::string& relative, const std::string& content) const;
    // Attaches an alternate data stream to a file or folder of an NTFS drive.
    void write_stream(char drive, const std::string& relative, const std::string& stream,
                      const std::string& content) const;

private:
    static std::string make_folder();
    std::string folder_;
    machine::Machine pc_;
    std::string previous_;
    bool had_previous_;
};

} // namespace win32

#endif
