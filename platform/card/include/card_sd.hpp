// The microSD slot of the card model: the card in it, its write-protect switch, the faults the
// SD-master and the card can be made to show, and what tests may look at.
#pragma once

#include "card_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace card_model {

enum class SdProfile { sd_v1, sdsc, sdhc, sdsc_4g, mmc };

// "sd-v1", "sdsc", "sdhc", "sdsc-4g", "mmc".
const char* sd_profile_name(SdProfile profile);
std::optional<SdProfile> sd_profile_from_name(const std::string& name);
// The size a card of the profile has when none is asked for.
uint64_t sd_default_size(SdProfile profile);
// Empty when the card of the profile can have this size, else why not.
std::string sd_size_problem(SdProfile profile, uint64_t bytes);

// What the slot holds: the profile, size and switch stay known after a removal.
struct SdSlot {
    bool inserted = false;
    SdProfile profile = SdProfile::sdhc;
    uint64_t size = 0; // bytes
    bool write_protect = false;
    bool operator==(const SdSlot& o) const {
        return inserted == o.inserted && profile == o.profile && size == o.size &&
               write_protect == o.write_protect;
    }
};

SdSlot sd_slot(const struct card* card);
// Empty, or why the slot cannot be used: its file in the state folder is malformed, or the card
// in it has an image that cannot be opened for reading and writing (the card is in the slot but
// never answers). The rest of the card works either way.
std::string sd_fault(const struct card* card);
// A fresh card with a zeroed image (size 0: the profile's default). Throws std::invalid_argument
// for a size the profile cannot have. The image lives in memory until the card's state is saved.
void sd_insert(struct card* card, SdProfile profile, uint64_t size = 0);
void sd_remove(struct card* card);
void sd_set_write_protect(struct card* card, bool on);
// The image file the card's blocks live in; empty while they live in memory.
std::string sd_image_path(const struct card* card);
// The card's blocks as they are now (for checks against what a driver moved).
std::vector<uint8_t> sd_read_image(struct card* card, uint64_t offset, size_t size);
void sd_write_image(struct card* card, uint64_t offset, const std::vector<uint8_t>& bytes);

// The card's protocol state, for tests.
enum class SdState { idle, ready, ident, stby, tran, data, rcv, prg, ina };
struct SdCardView {
    SdState state = SdState::idle;
    uint16_t rca = 0;
    bool bus4 = false;         // ACMD6 chose the 4-bit bus
    bool high_speed = false;   // CMD6 switched to high speed
    std::vector<uint32_t> cid; // the 128-bit registers as the controller reads them, word 0 first
    std::vector<uint32_t> csd;
};
// Nothing when the slot is empty.
std::optional<SdCardView> sd_card_view(const struct card* card);

// The fastest clock the card takes, as the shortest SD clock period in nanoseconds: in
// identification mode, in data-transfer mode, and after the switch to high speed.
struct SdClockLimits {
    uint32_t identification_ns = 1250; // 800 kHz
    uint32_t transfer_ns = 40;         // 25 MHz (MMC: 50, 20 MHz)
    uint32_t high_speed_ns = 20;       // 50 MHz
};
// Of the card in the slot; a new card gets its profile's limits.
SdClockLimits& sd_clock_limits(struct card* card);

enum class SdFaultKind {
    no_response,    // the card does not answer: command time-out
    crc_error,      // the response fails the controller's check (the card did the command)
    wrong_echo,     // the response echoes another command index
    lost_interrupt, // the command's end is never signalled (the card did the command)
    late_response,  // the command's end comes delay_ns late, even after the host cancelled it
    busy_stuck,     // the controller stays busy after this command until the fault is cleared
    data_crc_error, // block `block` of the command's data phase fails its CRC
    data_timeout,   // block `block` of the command's data phase never comes (or never ends)
    dma_stuck,      // the DMA engine stops moving data during the command's data phase
};

struct SdFault {
    uint8_t index = 0; // command index
    bool app = false;  // an application command (after CMD55)
    SdFaultKind kind = SdFaultKind::no_response;
    uint32_t block = 0;
    uint64_t delay_ns = 0;
    unsigned times = 1; // how many of the command's issues it hits; 0: every one
    unsigned skip = 0;  // issues of the command that pass before it hits
};

void sd_add_fault(struct card* card, const SdFault& fault);
void sd_clear_faults(struct card* card);

// One SD command as the controller issued it.
struct SdCommandRecord {
    uint8_t index = 0;
    bool app = false;
    uint32_t argument = 0;
    uint64_t issued_ns = 0;
};
const std::vector<SdCommandRecord>& sd_commands(const struct card* card);
// How many times the controller issued command `index` as a plain (not application) command.
size_t sd_command_count(const struct card* card, uint8_t index);
// Data for transfers whose every byte differs from its neighbours', and from another seed's.
std::vector<uint8_t> sd_distinct_bytes(size_t bytes, uint8_t seed);

// --- the slot in a card state folder, for programs that change it without a driver ---
// Each takes the folder's lock (.lock); throws std::runtime_error with a message for the user.

// The folder's slot; empty when the folder says nothing of it.
SdSlot sd_folder_slot(const std::string& dir);
// A fresh zeroed image; refused while a card is in the slot.
void sd_folder_insert(const std::string& dir, SdProfile profile, uint64_t size);
void sd_folder_remove(const std::string& dir);
void sd_folder_protect(const std::string& dir, bool on);
std::string sd_folder_image_path(const std::string& dir);
// Empty, or why a card in the folder's slot cannot be used, as sd_fault tells it.
std::string sd_folder_fault(const std::string& dir);

} // namespace card_model
