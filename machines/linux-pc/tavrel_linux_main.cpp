// tavrel-linux: the simulated Linux PC. Each command loads the module over the PC's card, as the
// kernel would, does what a Linux user would do with its devices, and removes the module again,
// all under the PC-wide lock on the card's state, which it saves at the end.
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "card_model.h"
#include "card_sd.hpp"
#include "disk_session.hpp"
#include "linux_pc.hpp"
#include "machine.hpp"
#include "pc_program.hpp"
#include "tpm_session.hpp"

namespace {

using machine::exit_failed;
using machine::exit_usage;

void usage(std::ostream& out) {
    machine::print_usage(
        out, "tavrel-linux",
        {{"tpm", "load the module over the PC's card, use /dev/hw_tpm, /dev/hw_tpm_rng\n"
                 "and /proc/hw_tpm as a user would, and remove the module"},
         {"disk info", "the microSD disk's size, geometry and read-only state"},
         {"disk read LBA COUNT", "COUNT sectors of the disk from sector LBA to standard output"},
         {"disk write LBA", "standard input, whole sectors, to the disk from sector LBA"}},
        "The PC is the folder that TAVREL_MACHINE names; a missing one is made with the\n"
        "default content first. What the kernel logs goes to standard error.\n");
}

// Runs use(module) with the module loaded over the PC's card, the card's state held and saved;
// the program's and the kernel's lines go to standard error. A microSD fault of the card is
// reported there too; uses_disk: it fails the command.
template <class Use> int with_module(const machine::Machine& pc, bool uses_disk, Use use) {
    std::ostream& log = std::cerr;
    if (!pc.config().card_installed) {
        std::cerr << "tavrel-linux: the PC in " << pc.dir() << " has no card\n";
        return exit_failed;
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
    const int state = card_use_state(card.get(), pc.card_dir().c_str(), call, &run);
    const std::string fault = card_model::sd_fault(card.get());
    if (!fault.empty()) {
        std::cerr << "tavrel-linux: microSD fault: " << fault << '\n';
        ok = ok && !uses_disk;
    }
    switch (state) {
    case 0:
        return ok ? 0 : exit_failed;
    case CARD_STATE_UNREADABLE:
        std::cerr << "tavrel-linux: cannot read the card's state in " << pc.card_dir() << '\n';
        return exit_failed;
    default:
        std::cerr << "tavrel-linux: cannot save the card's state in " << pc.card_dir() << '\n';
        return exit_failed;
    }
}

int tpm() {
    const machine::Machine pc = machine::Machine::current();
    std::cout << "Tavrel-K2 card of the simulated Linux PC in " << pc.dir() << '\n';
    return with_module(pc, false, [] { return linux_pc::run_tpm_session(std::cout); });
}

// The disk commands; exit_usage for a command line they do not take. Standard output holds only
// what a command answers (a read's data alone); the program and the kernel speak on standard
// error.
int disk(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    const auto lba = argc > 3 ? machine::decimal_number(argv[3]) : std::nullopt;
    const auto count = argc > 4 ? machine::decimal_number(argv[4]) : std::nullopt;
    if (what == "info" && argc == 3) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, true, [] { return linux_pc::disk_info(std::cout, std::cerr); });
    }
    if (what == "read" && argc == 5 && lba && count && *count > 0) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, true,
                           [&] { return linux_pc::disk_read(*lba, *count, std::cout, std::cerr); });
    }
    if (what == "write" && argc == 4 && lba) {
        const machine::Machine pc = machine::Machine::current();
        return with_module(pc, true,
                           [&] { return linux_pc::disk_write(*lba, std::cin, std::cerr); });
    }
    return exit_usage;
}

} // namespace

int main(int argc, char** argv) {
    machine::open_standard_descriptors();
    if (machine::asks_for_help(argc, argv)) {
        usage(std::cout);
        return 0;
    }
    try {
        int result = exit_usage;
        if (argc == 2 && !std::strcmp(argv[1], "tpm"))
            result = tpm();
        else if (argc >= 2 && !std::strcmp(argv[1], "disk"))
            result = disk(argc, argv);
        if (result == exit_usage)
            usage(std::cerr);
        return result;
    } catch (const std::exception& e) {
        std::cerr << "tavrel-linux: " << e.what() << '\n';
        return exit_failed;
    }
}
