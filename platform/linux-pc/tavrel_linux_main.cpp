// tavrel-linux: the simulated Linux PC. Each command loads the module over the PC's card, as the
// kernel would, does what a Linux user would do with its devices, and removes the module again,
// all under the PC-wide lock on the card's state, which it saves at the end.
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "card_model.h"
#include "linux_pc.hpp"
#include "machine.hpp"
#include "tpm_session.hpp"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void usage(std::ostream& out) {
    out << "usage: tavrel-linux COMMAND\n"
           "  tpm   load the module over the PC's card, use /dev/hw_tpm, /dev/hw_tpm_rng and\n"
           "        /proc/hw_tpm as a user would, and remove the module\n"
           "The PC is the folder that TAVREL_MACHINE names; a missing one is made with the\n"
           "default content first.\n";
}

// Runs use(module) with the module loaded over the PC's card, the card's state held and saved.
template <class Use> int with_module(const machine::Machine& pc, Use use) {
    if (!pc.config().card_installed) {
        std::cerr << "tavrel-linux: the PC in " << pc.dir() << " has no card\n";
        return kFailed;
    }
    std::unique_ptr<card, decltype(&card_destroy)> card(card_create(), card_destroy);
    bool ok = false;
    auto run = [&] {
        std::cout << "== insmod tvrl_tpm\n";
        linux_pc::LoadedModule module(card.get(), std::cout);
        if (module.init_result() != 0 || module.probe_result() != 0)
            std::cout << "  the module's init gave " << module.init_result()
                      << ", the card's probe " << module.probe_result() << '\n';
        else
            ok = use();
        std::cout << "== rmmod tvrl_tpm\n";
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
    return with_module(pc, [] { return linux_pc::run_tpm_session(std::cout); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help"))) {
        usage(std::cout);
        return 0;
    }
    if (argc != 2 || std::strcmp(argv[1], "tpm") != 0) {
        usage(std::cerr);
        return kUsage;
    }
    try {
        return tpm();
    } catch (const std::exception& e) {
        std::cerr << "tavrel-linux: " << e.what() << '\n';
        return kFailed;
    }
}
