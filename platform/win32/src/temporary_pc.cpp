/*
 * A throwaway PC for tests: a unique temporary folder holds a default machine in its "pc"
 * subfolder, and the machine variable points at it while the object lives. Construction and
 * destruction both reset the process state, so no cached registry or privilege data crosses
 * between PCs. apply saves edits to the configuration and resets again so they are read afresh.
 */
#include "win32_testing.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace win32 {

std::string TemporaryPc::make_folder() {
    std::string pattern = (fs::temp_directory_path() / "tavrel-pc-XXXXXX").string();
    // mkdtemp replaces the X's in place; the machine sits one level below, so the destructor can
    // remove the whole unique folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("can't create a temporary folder");
    return pattern + "/pc";
}

TemporaryPc::TemporaryPc()
    : folder_(make_folder()), pc_(machine::Machine::create_default(folder_)) {
    const char* previous = std::getenv("TAVREL_MACHINE");
    had_previous_ = previous != nullptr;
    previous_ = previous ? previous : "";
    setenv("TAVREL_MACHINE", folder_.c_str(), 1);
    reset_process_state();
}

TemporaryPc::~TemporaryPc() {
    if (had_previous_)
        setenv("TAVREL_MACHINE", previous_.c_str(), 1);
    else
        unsetenv("TAVREL_MACHINE");
    reset_process_state();
    std::error_code error;
    // Removal errors are ignored.
    fs::remove_all(fs::path(folder_).parent_path(), error);
}

void TemporaryPc::apply() {
    pc_.save();
    reset_process_state();
}

std::string TemporaryPc::host(char drive, const std::string& relative) const {
    return relative.empty() ? pc_.drive_dir(drive) : pc_.drive_dir(drive) + "/" + relative;
}

void TemporaryPc::write(char drive, const std::string& relative, const std::string& content) const {
    const fs::path path = host(drive, relative);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void TemporaryPc::write_stream(char drive, const std::string& relative, const std::string& stream,
                               const std::string& content) const {
    // Stream content is kept outside the drive, under the machine's streams folder by drive and
    // relative path, in a file named after the stream.
    const fs::path folder = fs::path(pc_.dir()) / "streams" / std::string(1, drive) / relative;
    fs::create_directories(folder);
    std::ofstream(folder / stream, std::ios::binary) << content;
}

} // namespace win32
