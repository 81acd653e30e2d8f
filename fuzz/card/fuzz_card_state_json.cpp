// The card's state files as another program or a hand edit may leave them: arbitrary text as
// each JSON state file of the card and as the microSD slot's card/microsd.json. A reader either
// refuses the text or takes it; what it took must write out as JSON that reads back to the same.
#include "card_sd.hpp"
#include "card_state.hpp"
#include "sd_state.hpp"
#include "state_json.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace card_model;
using nlohmann::json;

struct StateFile {
    json (*write)(const Firmware&);
    void (*read)(const TextSource&, Firmware&);
};

const StateFile state_files[] = {
    {state_json::device, state_json::read_device},
    {state_json::users, state_json::read_users},
    {state_json::ibutton, state_json::read_ibutton},
    {state_json::main_log, state_json::read_main_log},
    {state_json::integrity_log, state_json::read_integrity_log},
    {state_json::read_positions, state_json::read_read_positions},
    {state_json::lists, state_json::read_lists},
};

void check(bool holds) {
    if (!holds)
        std::abort();
}

void read_state_file(const StateFile& file, const std::string& text) {
    static const Firmware fresh = default_firmware();
    Firmware taken = fresh;
    try {
        file.read(text_source(text), taken);
    } catch (const std::exception&) {
        return;
    }
    const json written = file.write(taken);
    Firmware again = fresh;
    file.read(text_source(written.dump(2)),
              again); // throws, and so fails the target, when it cannot
    check(file.write(again) == written);
}

// microsd.json lives in a folder of its own, in memory, removed when the fuzzer ends.
class SlotFolder {
public:
    SlotFolder() {
        char name[] = "/dev/shm/fuzz-microsd-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        dir_ = name;
    }
    ~SlotFolder() { std::filesystem::remove_all(dir_); }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

const std::string& slot_folder() {
    static const SlotFolder folder;
    return folder.dir();
}

void read_slot_text(const std::string& text) {
    const std::string& dir = slot_folder();
    std::ofstream(dir + "/microsd.json", std::ios::binary | std::ios::trunc) << text;
    const auto slot = read_slot_file(dir).slot;
    if (!slot)
        return;
    check(write_sd_slot(dir, *slot));
    const auto again = read_slot_file(dir).slot;
    check(again && *again == *slot);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t which = data[0] % (std::size(state_files) + 1);
    if (which < std::size(state_files))
        read_state_file(state_files[which], text);
    else
        read_slot_text(text);
    return 0;
}
