// Module parameters and exported symbols of the kernel stand-in.
#include <linux/errno.h>
#include <linux/module.h>

#include <cstring>
#include <map>
#include <string>

#include "lsim/module_host.h"

namespace {

struct param {
    std::string type;
    void* addr;
    unsigned int perm;
};

// Filled by static constructors: built on first use, never destroyed before them.
std::map<std::string, param>& params() {
    static auto* table = new std::map<std::string, param>;
    return *table;
}

std::map<std::string, const void*>& symbols() {
    static auto* table = new std::map<std::string, const void*>;
    return *table;
}

// charp values outlive the call, as the kernel keeps the command line's text.
std::map<std::string, std::string>& charp_values() {
    static auto* table = new std::map<std::string, std::string>;
    return *table;
}

int set_bool(bool* addr, const char* value) {
    if (!std::strcmp(value, "1") || !std::strcmp(value, "Y") || !std::strcmp(value, "y"))
        *addr = true;
    else if (!std::strcmp(value, "0") || !std::strcmp(value, "N") || !std::strcmp(value, "n"))
        *addr = false;
    else
        return -EINVAL;
    return 0;
}

} // namespace

extern "C" {

void lsim_module_param(const char* name, const char* type, void* addr, unsigned int perm) {
    params()[name] = {type, addr, perm};
}

void lsim_export_symbol(const char* name, const void* addr) {
    symbols()[name] = addr;
}

int lsim_set_module_param(const char* name, const char* value) {
    auto it = params().find(name);
    if (it == params().end())
        return -ENOENT;
    const param& p = it->second;
    // C spells bool _Bool once a macro argument has been expanded.
    if (p.type == "bool" || p.type == "_Bool")
        return set_bool(static_cast<bool*>(p.addr), value);
    if (p.type == "charp") {
        std::string& kept = charp_values()[name];
        kept = value;
        *static_cast<char**>(p.addr) = kept.data();
        return 0;
    }
    return -EINVAL;
}

int lsim_module_param_perm(const char* name) {
    auto it = params().find(name);
    return it == params().end() ? -1 : static_cast<int>(it->second.perm);
}

const void* lsim_find_symbol(const char* name) {
    auto it = symbols().find(name);
    return it == symbols().end() ? nullptr : it->second;
}

} // extern "C"
