// tavrel-linux: the simulated Linux PC. Each command loads the module over the PC's card, as the
// kernel would, does what a Linux user would do with its devices, and removes the module again,
// all under the PC-wide lock on the card's state, which it saves at the end.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "card_model.h"
#include "disk_session.hpp"
#include "linux_pc.hpp"
#include "machine.hpp"
#include "tpm_session.hpp"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void usage(std::ostream& out) {
    out << "usage: tavrel-linux COMMAND\n"
           "  tpm                  load the module over the PC's card, use /dev/hw_tpm,\n"
           "                       /dev/hw_tpm_rng and /proc/hw_tpm as a user would, and remove\n"
           "                       the module\n"
           "  disk info            the microSD disk's size, geometry and read-only state, or\n"
           "                       \"no card\"\n"
           "  disk read LBA COUNT  COUNT sectors of the disk from sector LBA to standard output\n"
           "  disk write LBA       standard input, whole sectors, to the disk from sector LBA\n"
           "The PC is the folder that TAVREL_MACHINE names; a missing one is made with the\n"
           "default content first.\n";
}

// Runs use(module) with the module loaded over the PC's card, the card's state held and saved;
// the program's and the kernel's lines go to log.
template <class Use> int with_module(const machine::Machine& pc, std::ostream& log, Use use) {
    if (!pc.config().card_installed) {
        std::cerr << "tavrel-linux: the PC in " << pc.dir() << " has no card\n";
        return kFailed;
    }
    std::unique_ptr<card, decltype(&card_destroy)> card(card_create(), card_destroy);
    bool ok = false;
    auto run = [&] {
        log << "== insmod tvrl_tpm\n";
        linux_pc::LoadedModule module(card.get(), log);
        if (module.init_result() != 0 || module.probe_result() != 0)
            log << "  the module's init gave " << module.init_result() << ", the card's probe "
                << module.probe_result() << '\n';
        else
            ok = (linux_pc::settle(log), use());
        linux_pc::write_kernel_log(log);
        log << "== rmmod tvrl_tpm\n";
    };
    auto call = [](void* context) { (*static_cast<decltype(run)*>(context))(); };
    switch (card_use_state(card.get(), pc.card_dir().c_str(), call, &run)) {
    case 0:
        return ok ? 0 : kFailed;
    case CARD_STATE_UNREADABLE:
        std::cerr << "tavrel-linux: cannot read the card's state in " << pc.card_dir() << '\n';
        return kFailed;
    default:
        std::cerr << "tavrel-linux: cannot save the card's state in " << pc.card_dir() << '\n';
        return kFailed;
    }
}

int tpm() {
    const machine::Machine pc = machine::Machine::current();
    std::cout << "Tavrel-K2 card of the simulated Linux PC in " << pc.dir() << '\n';
    return with_module(pc, std::cout, [] { return linux_pc::run_tpm_session(std::cout); });
}

// A sector number or count as a user writes it: decimal digits only.
bool parse_number(const char* text, uint64_t* value) {
    if (!*text || std::strspn(text, "0123456789") != std::strlen(text))
        return false;
    errno = 0;
    *value = std::strtoull(text, nullptr, 10);
    return errno == 0;
}

// The disk commands; kUsage for a command line they do not take. The data of a read alone goes
// to standard output; what the program and the kernel say goes to standard error there.
int disk(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    uint64_t lba = 0, count = 0;
    if (what == "info" && argc == 3) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, std::cout, [] { return linux_pc::disk_info(std::cout, std::cerr); });
    }
    if (what == "read" && argc == 5 && parse_number(argv[3], &lba) &&
        parse_number(argv[4], &count) && count > 0) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, std::cerr,
                           [&] { return linux_pc::disk_read(lba, count, std::cout, std::cerr); });
    }
    if (what == "write" && argc == 4 && parse_number(argv[3], &lba)) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, std::cout,
                           [&] { return linux_pc::disk_write(lba, std::cin, std::cerr); });
    }
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        usage(std::cout);
        return 0;
    }
    try {
        int result = kUsage;
        if (argc == 2 && !std::strcmp(argv[1], "tpm"))
            result = tpm();
        else if (argc >= 2 && !std::strcmp(argv[1], "disk"))
            result = disk(argc, argv);
        if (result == kUsage)
            usage(std::cerr);
        return result;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-linux: " << e.what() << '\n';
        return kFailed;
    }
}
