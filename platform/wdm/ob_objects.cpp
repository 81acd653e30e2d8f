// Reference counts of device and thread objects.
#include <map>

#include "wdm_internal.hpp"

namespace {

// references starts at 1 in object_register. free_fn runs once, when it reaches zero.
struct Entry {
    long references;
    wdm::object_free_fn free_fn;
};

std::mutex& table_lock() {
    // Created on first use and never destroyed, so the table survives static destruction.
    static std::mutex& lock = *new std::mutex;
    return lock;
}

std::map<void*, Entry>& table() {
    static std::map<void*, Entry>& objects = *new std::map<void*, Entry>;
    return objects;
}

} // namespace

namespace wdm {

void object_register(void* object, object_free_fn free_fn) {
    std::lock_guard<std::mutex> guard(table_lock());
    // Registering an address that is already known resets its count to 1 and replaces its free
    // function.
    table()[object] = Entry{1, free_fn};
}

bool object_known(void* object) {
    std::lock_guard<std::mutex> guard(table_lock());
    return table().count(object) != 0;
}

} // namespace wdm

extern "C" {

void ObReferenceObject(PVOID object) {
    std::lock_guard<std::mutex> guard(table_lock());
    auto found = table().find(object);
    if (found == table().end())
        wdm::bugcheck("ObReferenceObject of an object that does not exist");
    ++found->second.references;
}

void ObDereferenceObject(PVOID object) {
    wdm::object_free_fn free_fn = nullptr;
    {
        std::lock_guard<std::mutex> guard(table_lock());
        auto found = table().find(object);
        if (found == table().end())
            wdm::bugcheck("ObDereferenceObject of an object that does not exist");
        // For example, with 2 references it drops to 1 and returns. With 1 it reaches 0, and the
        // entry is erased.
        if (--found->second.references > 0)
            return;
        free_fn = found->second.free_fn;
        table().erase(found);
    }
    // Called after the lock is released, so free_fn may itself register or dereference objects
    // without deadlocking on the non-recursive mutex.
    free_fn(object);
}

} // extern "C"
