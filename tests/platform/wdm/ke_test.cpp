// Waits, events, fast mutexes, time, threads, interrupts and DPCs of the simulated kernel, and
// its IRQL checks.
#include "kernel_fixture.hpp"

#include <atomic>
#include <thread>

namespace {

// A negative value means a relative time, in 100 ns units: 1 ms is 10000 units, so 10000 ms
// becomes -100,000,000.
LARGE_INTEGER relative_ms(long long ms) {
    LARGE_INTEGER t;
    t.QuadPart = -ms * 10000;
    return t;
}

} // namespace

TEST_F(KernelTest, TimedWaitEndsOnTheVirtualClock) {
    KEVENT event;
    KeInitializeEvent(&event, NotificationEvent, FALSE);
    LARGE_INTEGER ten_seconds = relative_ms(10000);
    // The wait times out on virtual time, advancing the clock by at least 10 s and less than 10.1
    // s.
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &ten_seconds),
              STATUS_TIMEOUT);
    EXPECT_GE(vclock_now_ns(), 10000 * VCLOCK_NS_PER_MS);
    EXPECT_LT(vclock_now_ns(), 10100 * VCLOCK_NS_PER_MS);
    KeSetEvent(&event, IO_NO_INCREMENT, FALSE);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &ten_seconds),
              STATUS_SUCCESS);
    // A notification event stays signalled after the wait it satisfied.
    EXPECT_EQ(KeReadStateEvent(&event), 1);
}

TEST_F(KernelTest, SynchronizationEventReleasesOneWaiterAndResets) {
    KEVENT event;
    KeInitializeEvent(&event, SynchronizationEvent, TRUE);
    LARGE_INTEGER zero = relative_ms(0);
    // The first zero-timeout wait consumes the initial signal. The second finds the event reset
    // and times out.
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &zero), STATUS_TIMEOUT);
    std::thread setter([&] { KeSetEvent(&event, IO_NO_INCREMENT, FALSE); });
    EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    setter.join();
    // The event released the main thread's wait and then reset itself to 0.
    EXPECT_EQ(KeReadStateEvent(&event), 0);
}

TEST_F(KernelTest, TimeAdvancesWithDelaysInTicksOfTheTimeIncrement) {
    // 156250 units of 100 ns make a 15.625 ms tick, so 1000 ms of delay is 1000 / 15.625 = 64
    // ticks.
    EXPECT_EQ(KeQueryTimeIncrement(), 156250u);
    LARGE_INTEGER delay = relative_ms(1000);
    KeDelayExecutionThread(KernelMode, FALSE, &delay);
    LARGE_INTEGER ticks;
    KeQueryTickCount(&ticks);
    EXPECT_EQ(ticks.QuadPart, 64);
}

TEST_F(KernelTest, FastMutexExcludesAndRaisesToApcLevel) {
    FAST_MUTEX mutex;
    ExInitializeFastMutex(&mutex);
    // `inside` counts current holders and `most` keeps its highest value. Exclusion holds only if
    // `most` ends at 1.
    std::atomic<int> inside{0}, most{0};
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            ExAcquireFastMutex(&mutex);
            EXPECT_EQ(KeGetCurrentIrql(), APC_LEVEL);
            most = std::max(most.load(), ++inside);
            --inside;
            ExReleaseFastMutex(&mutex);
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);
    // Releasing the mutex brings the main thread back to `PASSIVE_LEVEL`.
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

namespace {

KEVENT thread_go;
// Sets `ran` to 1 once `thread_go` is set. The store of 2 follows `PsTerminateSystemThread`, and
// the test expects `ran` to stay 1.
void thread_body(PVOID context) {
    KeWaitForSingleObject(&thread_go, Executive, KernelMode, FALSE, nullptr);
    *static_cast<int*>(context) = 1;
    PsTerminateSystemThread(STATUS_SUCCESS);
    *static_cast<int*>(context) = 2;
}

} // namespace

TEST_F(KernelTest, SystemThreadObjectIsSignalledWhenTheThreadEnds) {
    KeInitializeEvent(&thread_go, NotificationEvent, FALSE);
    int ran = 0;
    HANDLE handle;
    ASSERT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                                   thread_body, &ran),
              STATUS_SUCCESS);
    PVOID thread;
    ASSERT_EQ(ObReferenceObjectByHandle(handle, 0, *PsThreadType, KernelMode, &thread, nullptr),
              STATUS_SUCCESS);
    LARGE_INTEGER wait = relative_ms(1100);
    // The thread is still blocked on `thread_go`, so the 1100 ms wait times out. Closing the
    // handle leaves the thread running, and the object reference taken above keeps it waitable.
    EXPECT_EQ(ZwWaitForSingleObject(handle, FALSE, &wait), STATUS_TIMEOUT);
    EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
    EXPECT_EQ(wdm_threads_running(), 1u);
    KeSetEvent(&thread_go, IO_NO_INCREMENT, FALSE);
    // The thread object becomes signalled when the thread ends.
    EXPECT_EQ(KeWaitForSingleObject(thread, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    ObDereferenceObject(thread);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(wdm_threads_running(), 0u);
}

namespace {

struct InterruptRecord {
    std::atomic<int> isr{0}, dpc{0};
    KIRQL isr_irql = 0, dpc_irql = 0;
    bool claim = true;
    KDPC kdpc;
};

BOOLEAN record_isr(PKINTERRUPT, PVOID context) {
    auto* r = static_cast<InterruptRecord*>(context);
    r->isr_irql = KeGetCurrentIrql();
    ++r->isr;
    if (!r->claim)
        return FALSE;
    wdm_interrupt_line_set(0x81, 0);
    KeInsertQueueDpc(&r->kdpc, nullptr, nullptr);
    return TRUE;
}

void record_dpc(PKDPC, PVOID context, PVOID, PVOID) {
    auto* r = static_cast<InterruptRecord*>(context);
    r->dpc_irql = KeGetCurrentIrql();
    ++r->dpc;
}

} // namespace

TEST_F(KernelTest, InterruptLineRunsTheServiceRoutineThenItsDpc) {
    InterruptRecord r;
    KeInitializeDpc(&r.kdpc, record_dpc, &r);
    PKINTERRUPT interrupt;
    ASSERT_EQ(IoConnectInterrupt(&interrupt, record_isr, &r, nullptr, 0x81, 5, 5, LevelSensitive,
                                 TRUE, 1, FALSE),
              STATUS_SUCCESS);
    wdm_interrupt_line_set(0x81, 1);
    // `wdm_interrupt_quiesce` returns after both the ISR and its DPC have run.
    wdm_interrupt_quiesce();
    EXPECT_EQ(r.isr, 1);
    EXPECT_EQ(r.dpc, 1);
    EXPECT_EQ(r.isr_irql, 5);
    EXPECT_EQ(r.dpc_irql, DISPATCH_LEVEL);

    // An interrupt the routine does not claim is not delivered again until the next edge.
    r.claim = false;
    wdm_interrupt_line_set(0x81, 1);
    wdm_interrupt_quiesce();
    EXPECT_EQ(r.isr, 2);
    // The unclaiming ISR never dropped the line, so setting it to 1 again is not a new edge.
    wdm_interrupt_line_set(0x81, 1);
    wdm_interrupt_quiesce();
    EXPECT_EQ(r.isr, 2);
    IoDisconnectInterrupt(interrupt);
    EXPECT_EQ(wdm_interrupts_connected(), 0u);
}

namespace {

struct SynchronizedRecord {
    std::atomic<bool> inside{false};
    std::atomic<int> isr{0}, isr_while_inside{0};
    KIRQL sync_irql = 0;
};

BOOLEAN count_isr(PKINTERRUPT, PVOID context) {
    auto* r = static_cast<SynchronizedRecord*>(context);
    ++r->isr;
    if (r->inside)
        ++r->isr_while_inside;
    wdm_interrupt_line_set(0x83, 0);
    return TRUE;
}

// Raises the line from inside, then gives the interrupt thread every chance to run.
BOOLEAN raise_line_inside(PVOID context) {
    auto* r = static_cast<SynchronizedRecord*>(context);
    // The synchronized routine runs at the interrupt's `SynchronizeIrql`, 6 here.
    r->sync_irql = KeGetCurrentIrql();
    r->inside = true;
    wdm_interrupt_line_set(0x83, 1);
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield();
    r->inside = false;
    return TRUE;
}

} // namespace

TEST_F(KernelTest, SynchronizedRoutineNeverMeetsTheServiceRoutine) {
    SynchronizedRecord r;
    PKINTERRUPT interrupt;
    ASSERT_EQ(IoConnectInterrupt(&interrupt, count_isr, &r, nullptr, 0x83, 6, 6, LevelSensitive,
                                 TRUE, 1, FALSE),
              STATUS_SUCCESS);
    // The line raised inside the routine is serviced only after the routine returns: one ISR call
    // and no overlap.
    EXPECT_TRUE(KeSynchronizeExecution(interrupt, raise_line_inside, &r));
    EXPECT_EQ(r.sync_irql, 6);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    wdm_interrupt_quiesce();
    EXPECT_EQ(r.isr, 1);
    EXPECT_EQ(r.isr_while_inside, 0);
    IoDisconnectInterrupt(interrupt);
}

TEST_F(KernelTest, DebuggerOutputIsKeptLineByLine) {
    // Output is split at each newline. The unfinished "second " waits for the next call's "part\n"
    // to make one line.
    DbgPrint("first %d\nsecond ", 1);
    DbgPrint("part\n");
    ASSERT_EQ(wdm_dbg_line_count(), 2u);
    char line[32];
    wdm_dbg_line(0, line, sizeof line);
    EXPECT_STREQ(line, "first 1");
    wdm_dbg_line(1, line, sizeof line);
    EXPECT_STREQ(line, "second part");
}

TEST_F(KernelTest, NamesAndLinksAreUniqueAndFoundWithoutRegardToCase) {
    PDRIVER_OBJECT driver = load("named");
    PDEVICE_OBJECT device = create(driver, "\\Device\\Thing_0");
    std::vector<WCHAR> same = wide("\\device\\THING_0");
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, same.data());
    PDEVICE_OBJECT second;
    // Names compare without regard to case, so "\\device\\THING_0" collides with
    // "\\Device\\Thing_0". The same holds for links and lookups.
    EXPECT_EQ(IoCreateDevice(driver, 0, &name, 0, 0, FALSE, &second), STATUS_OBJECT_NAME_COLLISION);
    std::vector<WCHAR> link_text = wide("\\DosDevices\\thing");
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, link_text.data());
    EXPECT_EQ(IoCreateSymbolicLink(&link, &name), STATUS_SUCCESS);
    EXPECT_EQ(IoCreateSymbolicLink(&link, &name), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(wdm_lookup_device("\\DOSDEVICES\\Thing"), device);
    EXPECT_EQ(IoDeleteSymbolicLink(&link), STATUS_SUCCESS);
    EXPECT_EQ(IoDeleteSymbolicLink(&link), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(wdm_lookup_device("\\DosDevices\\thing"), nullptr);
}

TEST_F(KernelTest, RegistryQueryServesDirectDwordValues) {
    const char* key = "\\Registry\\Machine\\Soft\\Key";
    std::vector<WCHAR> path = wide(key);
    std::vector<WCHAR> present = wide("Present"), missing = wide("Missing");
    ULONG value = 0, other = 0, fallback = 9;
    // The third entry stays zeroed and ends the query table.
    RTL_QUERY_REGISTRY_TABLE table[3] = {};
    table[0].Flags = RTL_QUERY_REGISTRY_DIRECT;
    table[0].Name = present.data();
    table[0].EntryContext = &value;
    table[1].Flags = RTL_QUERY_REGISTRY_DIRECT;
    table[1].Name = missing.data();
    table[1].EntryContext = &other;
    table[1].DefaultType = REG_DWORD;
    table[1].DefaultData = &fallback;
    table[1].DefaultLength = sizeof fallback;

    // The key does not exist yet, so the query fails unless `RTL_REGISTRY_OPTIONAL` is given. With
    // that flag it succeeds and leaves `value` at 0.
    EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, path.data(), table, nullptr, nullptr),
              STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE | RTL_REGISTRY_OPTIONAL, path.data(),
                                     table, nullptr, nullptr),
              STATUS_SUCCESS);
    EXPECT_EQ(value, 0u);
    // The value is stored as "present" yet found under "Present". "Missing" receives its default
    // of 9.
    wdm_registry_set_dword(key, "present", 42);
    EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, path.data(), table, nullptr, nullptr),
              STATUS_SUCCESS);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(other, 9u);
    // With `RTL_QUERY_REGISTRY_REQUIRED`, the missing value fails the whole query instead of using
    // its default.
    table[1].Flags |= RTL_QUERY_REGISTRY_REQUIRED;
    EXPECT_EQ(RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, path.data(), table, nullptr, nullptr),
              STATUS_OBJECT_NAME_NOT_FOUND);
}

using KernelDeathTest = KernelTest;

// Each block breaks an IRQL rule at `DISPATCH_LEVEL`: acquiring a fast mutex, waiting without a
// timeout, and allocating paged pool. Each must stop the process with the message shown.
TEST_F(KernelDeathTest, BreakingAnIrqlRuleStopsTheMachine) {
    EXPECT_DEATH(
        {
            FAST_MUTEX mutex;
            ExInitializeFastMutex(&mutex);
            KIRQL old;
            KeRaiseIrql(DISPATCH_LEVEL, &old);
            ExAcquireFastMutex(&mutex);
        },
        "IRQL_NOT_LESS_OR_EQUAL: ExAcquireFastMutex at IRQL 2");
    EXPECT_DEATH(
        {
            KEVENT event;
            KeInitializeEvent(&event, NotificationEvent, FALSE);
            KIRQL old;
            KeRaiseIrql(DISPATCH_LEVEL, &old);
            KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, nullptr);
        },
        "IRQL_NOT_LESS_OR_EQUAL: KeWaitForSingleObject");
    EXPECT_DEATH(
        {
            KIRQL old;
            KeRaiseIrql(DISPATCH_LEVEL, &old);
            ExAllocatePoolWithTag(PagedPool, 8, 0);
        },
        "ExAllocatePoolWithTag");
}

namespace {

std::atomic<int> storm_calls{0};

BOOLEAN storm_isr(PKINTERRUPT, PVOID) {
    ++storm_calls;
    return TRUE;
}

} // namespace

TEST_F(KernelTest, QuiesceReturnsDuringAnInterruptStorm) {
    PKINTERRUPT interrupt;
    ASSERT_EQ(IoConnectInterrupt(&interrupt, storm_isr, nullptr, nullptr, 0x82, 5, 5,
                                 LevelSensitive, TRUE, 1, FALSE),
              STATUS_SUCCESS);
    wdm_interrupt_line_set(0x82, 1);
    // Quiesce still returns during the storm, after at least 16 ISR calls.
    wdm_interrupt_quiesce();
    EXPECT_GE(storm_calls.load(), 16);
    LARGE_INTEGER delay = relative_ms(5);
    // A delay still completes while the storm runs. The line is dropped before disconnecting.
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &delay), STATUS_SUCCESS);
    wdm_interrupt_line_set(0x82, 0);
    IoDisconnectInterrupt(interrupt);
}
