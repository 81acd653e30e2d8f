// The interrupt thread: it runs the connected service routines while their line is high, then
// the queued DPCs at DISPATCH_LEVEL.
#include <thread>
#include <vector>

#include "wdm_internal.hpp"

// One connected service routine. irql holds the synchronize IRQL given at connect, and service
// raises to that level before it calls routine with context.
struct _KINTERRUPT {
    PKSERVICE_ROUTINE routine;
    PVOID context;
    ULONG vector;
    KIRQL irql;
};

namespace {

// The state of one vector. line_of creates it on first mention, and it stays until
// interrupt_thread_stop. due is set on a low-to-high change, on a connect while the line is high,
// and after a claimed service while the line is still high.
struct Line {
    ULONG vector;
    bool level;
    bool due; // a rising edge, or a claimed interrupt whose line stayed high
};

// Every field is guarded by lock. changed is notified after each change, so that the thread,
// quiesce, flush and disconnect recheck their wait conditions. The DPC queue is a FIFO linked
// through KDPC::Next. running_isr and running_dpc mark the times the thread has dropped the lock
// to run driver code.
struct InterruptState {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Line> lines;
    std::vector<_KINTERRUPT*> connected;
    PKDPC dpc_head = nullptr;
    PKDPC dpc_tail = nullptr;
    bool running_isr = false;
    bool running_dpc = false;
    bool stop = false;
    uint64_t rounds = 0; // service routine calls and DPCs run so far
    std::thread* thread = nullptr;
};

InterruptState& state() {
    // Created on first use and never destroyed, so no destructor runs for it at program exit.
    static InterruptState& s = *new InterruptState;
    return s;
}

// Set only on the interrupt thread, so wdm_interrupt_quiesce called from a service routine or DPC
// returns at once instead of waiting for itself.
thread_local bool is_interrupt_thread;
constexpr uint64_t quiesce_rounds = 16;
constexpr ULONG first_device_vector = 0x30;

// A linear search that appends a low, not-due line for an unknown vector. The append can move the
// vector, so a reference held across an unlock must be looked up again.
Line& line_of(InterruptState& s, ULONG vector) {
    for (Line& line : s.lines)
        if (line.vector == vector)
            return line;
    s.lines.push_back(Line{vector, false, false});
    return s.lines.back();
}

bool has_routine(const InterruptState& s, ULONG vector) {
    for (const _KINTERRUPT* interrupt : s.connected)
        if (interrupt->vector == vector)
            return true;
    return false;
}

// Picks the first line, in order of creation, that is high, due and has at least one routine. A
// low line keeps its due flag but is skipped until it goes high again.
Line* due_line(InterruptState& s) {
    for (Line& line : s.lines)
        if (line.level && line.due && has_routine(s, line.vector))
            return &line;
    return nullptr;
}

// Runs each routine of the line at its IRQL until one claims the interrupt.
bool service(InterruptState& s, std::unique_lock<std::mutex>& guard, ULONG vector) {
    // The routines are copied so that connects and disconnects can change s.connected while the
    // lock is released. running_isr makes IoDisconnectInterrupt wait before it deletes one of
    // these pointers.
    std::vector<_KINTERRUPT*> routines;
    for (_KINTERRUPT* interrupt : s.connected)
        if (interrupt->vector == vector)
            routines.push_back(interrupt);
    s.running_isr = true;
    guard.unlock();
    bool claimed = false;
    // Routines run in the order they were connected, and the first that returns TRUE ends the
    // chain.
    for (_KINTERRUPT* interrupt : routines) {
        KIRQL old;
        KeRaiseIrql(interrupt->irql, &old);
        claimed = interrupt->routine(interrupt, interrupt->context);
        // A routine must leave the IRQL where it found it. Otherwise KeLowerIrql would restore
        // from a wrong base.
        if (KeGetCurrentIrql() != interrupt->irql)
            wdm::bugcheck("an interrupt service routine returned at another IRQL");
        KeLowerIrql(old);
        if (claimed)
            break;
    }
    guard.lock();
    s.running_isr = false;
    return claimed;
}

void run_dpc(InterruptState& s, std::unique_lock<std::mutex>& guard) {
    // Pops the head. Inserted is cleared before the routine runs, so the routine can queue the
    // same DPC again and KeInsertQueueDpc returns TRUE.
    PKDPC dpc = s.dpc_head;
    s.dpc_head = dpc->Next;
    if (!s.dpc_head)
        s.dpc_tail = nullptr;
    dpc->Inserted = FALSE;
    dpc->Next = nullptr;
    // The arguments are read under the lock, because once Inserted is FALSE another thread may
    // queue the DPC again and overwrite them.
    PVOID argument1 = dpc->SystemArgument1;
    PVOID argument2 = dpc->SystemArgument2;
    s.running_dpc = true;
    guard.unlock();
    // Work done by the DPC is attributed to the driver that was current when KeInitializeDpc ran.
    wdm::DriverScope scope(static_cast<PDRIVER_OBJECT>(dpc->Owner));
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    // IoRoutine is set only through IoInitializeDpcRequest. In that case the context is the device
    // and the first argument is the IRP.
    if (dpc->IoRoutine)
        dpc->IoRoutine(dpc, static_cast<PDEVICE_OBJECT>(dpc->DeferredContext),
                       static_cast<PIRP>(argument1), argument2);
    else
        dpc->DeferredRoutine(dpc, dpc->DeferredContext, argument1, argument2);
    if (KeGetCurrentIrql() != DISPATCH_LEVEL)
        wdm::bugcheck("a DPC returned at another IRQL");
    KeLowerIrql(old);
    guard.lock();
    s.running_dpc = false;
}

void interrupt_thread_main() {
    is_interrupt_thread = true;
    InterruptState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    for (;;) {
        // Each round does one unit of work, and interrupts go before DPCs. A due line is therefore
        // serviced before any queued DPC runs.
        s.changed.wait(guard, [&] { return s.stop || due_line(s) || s.dpc_head; });
        if (s.stop)
            return;
        if (Line* line = due_line(s)) {
            // Cleared before service. A claimed interrupt on a line still high makes it due again,
            // like a level-triggered line. An unclaimed one waits for the next rising edge instead
            // of spinning.
            line->due = false;
            const ULONG vector = line->vector;
            const bool claimed = service(s, guard, vector);
            // Looked up again because lines may have grown while the lock was dropped, which can
            // leave line dangling.
            Line& after = line_of(s, vector);
            after.due = claimed && after.level;
        } else {
            run_dpc(s, guard);
        }
        // rounds counts every service call and DPC. Quiesce and interrupts_still compare it across
        // calls.
        ++s.rounds;
        s.changed.notify_all();
    }
}

void ensure_thread(InterruptState& s) {
    // Starts the thread on the first connect or DPC insert, and clears a stop left by an earlier
    // interrupt_thread_stop.
    if (!s.thread) {
        s.stop = false;
        s.thread = new std::thread(interrupt_thread_main);
    }
}

// True while driver code is running, a DPC is queued or a line is due.
bool busy(InterruptState& s) {
    return s.running_isr || s.running_dpc || s.dpc_head || due_line(s);
}

} // namespace

namespace wdm {

void interrupt_thread_stop() {
    InterruptState& s = state();
    std::thread* thread;
    {
        // The thread is detached under the lock, but joined outside it, because the thread needs
        // the lock to see stop. It returns at its next check even with DPCs still queued, and
        // those DPCs are then dropped.
        std::lock_guard<std::mutex> guard(s.lock);
        thread = s.thread;
        s.thread = nullptr;
        s.stop = true;
        s.changed.notify_all();
    }
    if (thread) {
        thread->join();
        delete thread;
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.lines.clear();
    s.connected.clear();
    s.dpc_head = s.dpc_tail = nullptr;
}

uint64_t interrupts_quiesced() {
    // Returns the round count once things are quiet, or after the round limit. Passing it later to
    // interrupts_still tells whether anything ran or became pending in between.
    wdm_interrupt_quiesce();
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.rounds;
}

bool interrupts_still(uint64_t rounds) {
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.rounds == rounds && !busy(s);
}

} // namespace wdm

extern "C" {

void wdm_interrupt_line_set(ULONG vector, int level) {
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    Line& line = line_of(s, vector);
    // Only a low-to-high change sets due. Setting high again while already high changes nothing,
    // and going low leaves due for due_line to ignore.
    if (level && !line.level)
        line.due = true;
    line.level = level != 0;
    s.changed.notify_all();
}

void wdm_interrupt_quiesce(void) {
    if (is_interrupt_thread)
        return;
    InterruptState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    // A line that keeps firing (its cause waits for a thread, perhaps this one) is given a few
    // rounds, not the caller's life.
    const uint64_t first = s.rounds;
    // Also ends once quiesce_rounds rounds have passed since the call. For example, if first is
    // 40, it returns by round 56 at the latest.
    s.changed.wait(guard, [&] { return !busy(s) || s.rounds - first >= quiesce_rounds; });
}

unsigned wdm_interrupts_connected(void) {
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<unsigned>(s.connected.size());
}

NTSTATUS IoConnectInterrupt(PKINTERRUPT* interrupt, PKSERVICE_ROUTINE routine, PVOID context,
                            PKSPIN_LOCK, ULONG vector, KIRQL irql, KIRQL synchronize_irql,
                            KINTERRUPT_MODE, BOOLEAN, KAFFINITY, BOOLEAN) {
    // The spin lock, mode, sharing, affinity and floating-save arguments are ignored. The routine
    // runs at synchronize_irql.
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoConnectInterrupt");
    NTSTATUS status;
    // An injected fault returns its status before any check or state change.
    if (wdm::fault_due(WDM_FAULT_CONNECT, &status))
        return status;
    // The vectors below the first device vector are the processor's exceptions and the
    // system's own: a bus line number given as a vector is one of them.
    if (irql <= DISPATCH_LEVEL || synchronize_irql < irql || vector < first_device_vector)
        return STATUS_INVALID_PARAMETER;
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    ensure_thread(s);
    auto* connected = new _KINTERRUPT{routine, context, vector, synchronize_irql};
    s.connected.push_back(connected);
    Line& line = line_of(s, vector);
    // A line that is already high, for example one set with wdm_interrupt_line_set before the
    // connect, is serviced at once.
    line.due = line.level;
    s.changed.notify_all();
    *interrupt = connected;
    return STATUS_SUCCESS;
}

void IoDisconnectInterrupt(PKINTERRUPT interrupt) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "IoDisconnectInterrupt");
    InterruptState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    bool found = false;
    for (auto it = s.connected.begin(); it != s.connected.end(); ++it) {
        if (*it == interrupt) {
            // Removed first, so no later service copies it. The wait then covers a service already
            // running with a copy. It waits for any routine, not only this one.
            s.connected.erase(it);
            found = true;
            break;
        }
    }
    if (!found)
        wdm::bugcheck("IoDisconnectInterrupt of an interrupt that is not connected");
    s.changed.wait(guard, [&] { return !s.running_isr; });
    delete interrupt;
}

void KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context) {
    *dpc = KDPC{};
    dpc->Owner = wdm::current_driver();
    dpc->DeferredRoutine = routine;
    dpc->DeferredContext = context;
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID argument1, PVOID argument2) {
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // A DPC already queued keeps its place and its first arguments, and the call returns FALSE.
    if (dpc->Inserted)
        return FALSE;
    ensure_thread(s);
    dpc->Inserted = TRUE;
    dpc->SystemArgument1 = argument1;
    dpc->SystemArgument2 = argument2;
    dpc->Next = nullptr;
    if (s.dpc_tail)
        s.dpc_tail->Next = dpc;
    else
        s.dpc_head = dpc;
    s.dpc_tail = dpc;
    s.changed.notify_all();
    return TRUE;
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc) {
    InterruptState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // FALSE for a DPC not queued, which includes one that run_dpc has already popped and may be
    // running.
    if (!dpc->Inserted)
        return FALSE;
    PKDPC previous = nullptr;
    for (PKDPC it = s.dpc_head; it; previous = it, it = it->Next) {
        if (it != dpc)
            continue;
        (previous ? previous->Next : s.dpc_head) = it->Next;
        if (s.dpc_tail == it)
            s.dpc_tail = previous;
        break;
    }
    dpc->Inserted = FALSE;
    dpc->Next = nullptr;
    return TRUE;
}

void KeFlushQueuedDpcs(void) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "KeFlushQueuedDpcs");
    InterruptState& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    // Waits until the queue is empty and no DPC is running. The PASSIVE_LEVEL check rejects calls
    // from inside a DPC, which would wait on itself.
    s.changed.wait(guard, [&] { return !s.dpc_head && !s.running_dpc; });
}

void IoInitializeDpcRequest(PDEVICE_OBJECT device, PIO_DPC_ROUTINE routine) {
    // Uses the device's own KDPC with the device as context, which run_dpc hands to the IoRoutine
    // as the device.
    KeInitializeDpc(&device->Dpc, nullptr, device);
    device->Dpc.IoRoutine = routine;
}

void IoRequestDpc(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
    // The result is ignored. A request made while the DPC is still queued is dropped, and the
    // first IRP stays.
    KeInsertQueueDpc(&device->Dpc, irp, context);
}

} // extern "C"
