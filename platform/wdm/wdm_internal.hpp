// Shared pieces of the simulated kernel's own units. Its state lives in objects that are never
// destroyed, so that system threads still waiting when the process exits find them intact.
#pragma once

#include <cstdint>
#include <string>

#include "wdm_sim.h"

namespace wdm {

// What memory holds that nobody has written: pool blocks and the I/O manager's system buffers
// behind their input.
constexpr unsigned char poison_byte = 0xBD;

// Stops the process the way a kernel bug check stops the machine.
[[noreturn]] void bugcheck(const char* what);

// Bug-checks unless the caller runs at or below max.
void require_irql_at_most(KIRQL max, const char* call);

// True when a fault of this kind is due now (the call then fails); status receives its value.
bool fault_due(wdm_fault point, NTSTATUS* status);

// Object references for device and thread objects.
using object_free_fn = void (*)(void* object);
void object_register(void* object, object_free_fn free_fn);
bool object_known(void* object);

// Narrow text of a wide string (ASCII; anything else becomes '?').
std::string narrow(const WCHAR* text, size_t chars);
std::string narrow(PCUNICODE_STRING text);
std::string narrow(PCWSTR text);
std::string lower(std::string text);

// The driver whose code runs on this thread: pool blocks belong to it, and it must free them
// before it is unloaded. A scope sets it for the call of one of the driver's routines.
PDRIVER_OBJECT current_driver();
class DriverScope {
public:
    explicit DriverScope(PDRIVER_OBJECT driver);
    ~DriverScope();
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;

private:
    PDRIVER_OBJECT saved_;
};
void require_pool_freed(PDRIVER_OBJECT driver);

void interrupt_thread_stop();
// Waits as wdm_interrupt_quiesce does and returns the count of service routine and DPC runs;
// interrupts_still tells whether none has run or is due since that count.
uint64_t interrupts_quiesced();
bool interrupts_still(uint64_t rounds);
// The caller runs as a system thread.
bool on_system_thread();
void counters_reset();
void registry_reset();

void count_relations_invalidated();
void count_hard_error();

} // namespace wdm

#include <condition_variable>
#include <mutex>

namespace wdm {

enum header_type : LONG { header_event_notification = 1, header_event_sync, header_thread };

// One lock guards the signal state of every waitable object, as the real dispatcher lock does;
// every state change wakes all waiters, each of which checks its own object.
std::mutex& dispatcher_lock();
std::condition_variable& dispatcher_changed();

// Lets other threads and due clock events run before a waiter looks again.
void let_time_pass(uint64_t ns);

} // namespace wdm

namespace wdm {

bool name_add_device(const std::string& name, PDEVICE_OBJECT device);
void name_remove_device(PDEVICE_OBJECT device);

// Runs unload once the last of the driver's device objects is freed: at once when none is left,
// else on the thread that drops the last reference to it.
void when_devices_freed(PDRIVER_OBJECT driver, void (*unload)(PDRIVER_OBJECT));

} // namespace wdm

namespace wdm {

NTSTATUS send_and_wait(PDEVICE_OBJECT device, PIRP irp);
PIRP allocate_for(PDEVICE_OBJECT device, UCHAR major, UCHAR minor, NTSTATUS initial);
// The requests the I/O manager builds for a user program, file NULL or the file object they are
// about.
NTSTATUS send_major(PDEVICE_OBJECT device, PFILE_OBJECT file, UCHAR major);
NTSTATUS buffered_control(PDEVICE_OBJECT device, PFILE_OBJECT file, ULONG code, const void* in,
                          ULONG in_len, void* out, ULONG out_len, ULONG* information);

// Calls a cancel routine that the caller took from the request while holding the cancel spin
// lock, with CancelIrql set; the routine must release the lock.
void call_cancel_routine(PDRIVER_CANCEL routine, PDEVICE_OBJECT device, PIRP irp);

// An MDL that describes buffer: a requestor's buffer, reached only through the system mapping,
// or a buffer of nonpaged pool, already mapped at its own address. mdl_free releases it.
PMDL mdl_describe(void* buffer, ULONG length, bool requestor);
void mdl_free(PMDL mdl);

// Forgets the children the PnP manager knows (at kernel reset).
void children_reset();

} // namespace wdm
