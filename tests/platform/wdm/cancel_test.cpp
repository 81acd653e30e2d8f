// Cancelling requests queued with StartIo, and the cleanup and close of a user program's file:
// a small driver that cancels as drivers should, and drivers that break a cancel rule, which the
// simulated kernel stops.
#include "kernel_fixture.hpp"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::mutex trace_lock;
std::vector<std::string> trace;

void note(const std::string& what) {
    std::lock_guard<std::mutex> guard(trace_lock);
    trace.push_back(what);
}

std::vector<std::string> noted() {
    std::lock_guard<std::mutex> guard(trace_lock);
    return trace;
}

NTSTATUS complete(PIRP irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

std::mutex queued_lock;
std::vector<PIRP> queued; // every request the driver received, in order
PIRP working;             // the one StartIo took up and the test finishes
KIRQL cancel_irql_seen;

// The cancel routine of a request that waits in the device queue (or is about to be started).
void cancel_waiting(PDEVICE_OBJECT device, PIRP irp) {
    cancel_irql_seen = KeGetCurrentIrql();
    const bool current = irp == device->CurrentIrp;
    if (!current)
        KeRemoveEntryDeviceQueue(&device->DeviceQueue, &irp->Tail.Overlay.DeviceQueueEntry);
    IoReleaseCancelSpinLock(irp->CancelIrql);
    if (current) {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        IoStartNextPacket(device, TRUE);
        KeLowerIrql(old);
    }
    note("cancelled");
    complete(irp, STATUS_CANCELLED);
}

NTSTATUS queue_cancelable(PDEVICE_OBJECT device, PIRP irp) {
    {
        std::lock_guard<std::mutex> guard(queued_lock);
        queued.push_back(irp);
    }
    // Code 2 stands for a cancel that arrives while the request is on its way to the queue.
    if (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode == 2) {
        EXPECT_FALSE(IoCancelIrp(irp));
    }
    IoMarkIrpPending(irp);
    IoStartPacket(device, irp, nullptr, cancel_waiting);
    return STATUS_PENDING;
}

// Takes the request up unless its cancel routine already has it; once working, it is no longer
// cancelable.
void start_cancelable(PDEVICE_OBJECT device, PIRP irp) {
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    if (!IoSetCancelRoutine(irp, nullptr)) {
        IoReleaseCancelSpinLock(irql);
        return;
    }
    IoReleaseCancelSpinLock(irql);
    if (irp->Cancel) {
        IoStartNextPacket(device, TRUE);
        note("cancelled at start");
        complete(irp, STATUS_CANCELLED);
        return;
    }
    working = irp;
}

void finish_working(PDEVICE_OBJECT device) {
    PIRP irp = working;
    working = nullptr;
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    IoStartNextPacket(device, TRUE);
    complete(irp, STATUS_SUCCESS);
    KeLowerIrql(old);
}

NTSTATUS note_major(PIRP irp, const char* what) {
    note(what);
    return complete(irp, STATUS_SUCCESS);
}

NTSTATUS on_create(PDEVICE_OBJECT, PIRP irp) {
    return note_major(irp, "create");
}

NTSTATUS on_close(PDEVICE_OBJECT, PIRP irp) {
    return note_major(irp, "close");
}

// Cancels what waits in the queue for the file being cleaned up.
NTSTATUS cleanup_cancels(PDEVICE_OBJECT, PIRP irp) {
    note("cleanup");
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    std::vector<PIRP> mine;
    {
        std::lock_guard<std::mutex> guard(queued_lock);
        for (PIRP q : queued)
            if (q != working && q->Tail.Overlay.OriginalFileObject == file)
                mine.push_back(q);
        queued.clear();
    }
    for (PIRP q : mine)
        IoCancelIrp(q);
    return complete(irp, STATUS_SUCCESS);
}

NTSTATUS cleanup_ignores(PDEVICE_OBJECT, PIRP irp) {
    return note_major(irp, "cleanup");
}

} // namespace

class CancelTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        trace.clear();
        queued.clear();
        working = nullptr;
        PDRIVER_OBJECT driver = load("cancels");
        driver->DriverStartIo = start_cancelable;
        driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = queue_cancelable;
        driver->MajorFunction[IRP_MJ_CREATE] = on_create;
        driver->MajorFunction[IRP_MJ_CLEANUP] = cleanup_cancels;
        driver->MajorFunction[IRP_MJ_CLOSE] = on_close;
        device = create(driver);
    }
    void TearDown() override {
        for (auto& s : senders)
            s.join();
        KernelTest::TearDown();
    }

    // Sends a request from a thread of its own and returns once it is completed or its sender
    // waits for it. The status stays STATUS_PENDING until the request is completed.
    std::atomic<NTSTATUS>& send(ULONG code = 1, PFILE_OBJECT file = nullptr) {
        std::atomic<NTSTATUS>& status = statuses.emplace_back(STATUS_PENDING);
        const unsigned waiting = wdm_threads_blocked();
        senders.emplace_back([this, &status, code, file] {
            status = file ? wdm_io_file_device_control(file, code, nullptr, 0, nullptr, 0, nullptr)
                          : wdm_io_device_control(device, code, nullptr, 0, nullptr, 0, nullptr);
        });
        while (status == STATUS_PENDING && wdm_threads_blocked() == waiting)
            std::this_thread::yield();
        return status;
    }
    static PIRP request(size_t i) {
        std::lock_guard<std::mutex> guard(queued_lock);
        return queued.at(i);
    }
    void join_senders() {
        for (auto& s : senders)
            s.join();
        senders.clear();
    }

    PDEVICE_OBJECT device = nullptr;
    std::deque<std::atomic<NTSTATUS>> statuses;
    std::vector<std::thread> senders;
};

TEST_F(CancelTest, AWaitingRequestIsCancelledUnderTheCancelLockAndTheQueueGoesOn) {
    auto& first = send();
    auto& second = send();
    auto& third = send();
    ASSERT_EQ(working, request(0));
    EXPECT_TRUE(IoCancelIrp(request(1)));
    EXPECT_EQ(cancel_irql_seen, DISPATCH_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    finish_working(device);
    ASSERT_EQ(working, request(2));
    finish_working(device);
    join_senders();
    EXPECT_EQ(first, STATUS_SUCCESS);
    EXPECT_EQ(second, STATUS_CANCELLED);
    EXPECT_EQ(third, STATUS_SUCCESS);
    EXPECT_FALSE(device->DeviceQueue.Busy);
}

TEST_F(CancelTest, ARequestWithoutACancelRoutineIsOnlyMarkedAndRunsOn) {
    auto& first = send();
    PIRP irp = request(0);
    EXPECT_FALSE(IoCancelIrp(irp));
    EXPECT_TRUE(irp->Cancel);
    finish_working(device);
    join_senders();
    EXPECT_EQ(first, STATUS_SUCCESS);
    EXPECT_EQ(noted(), std::vector<std::string>{});
}

TEST_F(CancelTest, ARequestCancelledOnItsWayToTheQueueIsCancelledWhenQueued) {
    auto& first = send();
    auto& second = send(2); // the device is busy: the queue calls the routine at once
    EXPECT_EQ(noted(), std::vector<std::string>{"cancelled"});
    finish_working(device);
    auto& idle = send(2); // the device is idle: StartIo sees the cancel
    join_senders();
    EXPECT_EQ(first, STATUS_SUCCESS);
    EXPECT_EQ(second, STATUS_CANCELLED);
    EXPECT_EQ(idle, STATUS_CANCELLED);
    EXPECT_EQ(noted(), (std::vector<std::string>{"cancelled", "cancelled at start"}));
}

TEST_F(CancelTest, ClosingAHandleCleansUpAtOnceAndClosesAfterItsRequests) {
    NTSTATUS status = STATUS_PENDING;
    PFILE_OBJECT file = wdm_io_open(device, &status);
    ASSERT_EQ(status, STATUS_SUCCESS);
    ASSERT_NE(file, nullptr);
    auto& other = send();
    auto& mine = send(1, file);
    PIRP of_no_file = request(0);
    EXPECT_EQ(request(1)->Tail.Overlay.OriginalFileObject, file);
    wdm_io_close(file);
    // The cleanup cancelled the file's waiting request (whose sender may have closed the file
    // since); the request of no file works on.
    const auto so_far = noted();
    ASSERT_GE(so_far.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(so_far.begin(), so_far.begin() + 3),
              (std::vector<std::string>{"create", "cleanup", "cancelled"}));
    EXPECT_EQ(working, of_no_file);
    finish_working(device);
    join_senders();
    EXPECT_EQ(other, STATUS_SUCCESS);
    EXPECT_EQ(mine, STATUS_CANCELLED);
    EXPECT_EQ(noted(), (std::vector<std::string>{"create", "cleanup", "cancelled", "close"}));
}

TEST_F(CancelTest, TheCloseWaitsForARequestTheCleanupLeft) {
    device->DriverObject->MajorFunction[IRP_MJ_CLEANUP] = cleanup_ignores;
    NTSTATUS status = STATUS_PENDING;
    PFILE_OBJECT file = wdm_io_open(device, &status);
    auto& mine = send(1, file);
    wdm_io_close(file);
    EXPECT_EQ(noted(), (std::vector<std::string>{"create", "cleanup"}));
    finish_working(device);
    join_senders();
    EXPECT_EQ(mine, STATUS_SUCCESS);
    EXPECT_EQ(noted(), (std::vector<std::string>{"create", "cleanup", "close"}));
}

TEST_F(CancelTest, AFailedCreateOpensNothing) {
    device->DriverObject->MajorFunction[IRP_MJ_CREATE] = [](PDEVICE_OBJECT, PIRP irp) {
        return complete(irp, STATUS_DELETE_PENDING);
    };
    NTSTATUS status = STATUS_SUCCESS;
    EXPECT_EQ(wdm_io_open(device, &status), nullptr);
    EXPECT_EQ(status, STATUS_DELETE_PENDING);
    EXPECT_EQ(noted(), std::vector<std::string>{});
}

namespace {

// Completes in StartIo with the routine IoStartPacket set still in place.
void start_completes_cancelable(PDEVICE_OBJECT device, PIRP irp) {
    IoStartNextPacket(device, TRUE);
    complete(irp, STATUS_SUCCESS);
}

void cancel_keeps_lock(PDEVICE_OBJECT, PIRP irp) {
    complete(irp, STATUS_CANCELLED);
}

NTSTATUS queue_keeping_lock(PDEVICE_OBJECT device, PIRP irp) {
    IoMarkIrpPending(irp);
    if (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode == 2)
        IoCancelIrp(irp); // cancelled on its way, while the device is busy
    IoStartPacket(device, irp, nullptr, cancel_keeps_lock);
    return STATUS_PENDING;
}

void start_keeps_busy(PDEVICE_OBJECT, PIRP) {}

} // namespace

using CancelDeathTest = KernelTest;

TEST_F(CancelDeathTest, CompletingARequestWithItsCancelRoutineSetStopsTheMachine) {
    PDRIVER_OBJECT driver = load("careless");
    driver->DriverStartIo = start_completes_cancelable;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = queue_cancelable;
    PDEVICE_OBJECT device = create(driver);
    EXPECT_DEATH(wdm_io_device_control(device, 1, nullptr, 0, nullptr, 0, nullptr),
                 "CANCEL_STATE_IN_COMPLETED_IRP");
}

TEST_F(CancelDeathTest, ACancelRoutineThatKeepsTheCancelLockStopsTheMachine) {
    PDRIVER_OBJECT driver = load("greedy");
    driver->DriverStartIo = start_keeps_busy;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = queue_keeping_lock;
    PDEVICE_OBJECT device = create(driver);
    EXPECT_DEATH(
        {
            // The first request keeps the device busy for ever.
            std::thread busy(
                [device] { wdm_io_device_control(device, 1, nullptr, 0, nullptr, 0, nullptr); });
            busy.detach();
            while (wdm_threads_blocked() == 0)
                std::this_thread::yield();
            wdm_io_device_control(device, 2, nullptr, 0, nullptr, 0, nullptr);
        },
        "a cancel routine of .*greedy returned holding the cancel spin lock");
}

TEST_F(CancelDeathTest, AcquiringTheCancelLockTwiceStopsTheMachine) {
    KIRQL first, second;
    IoAcquireCancelSpinLock(&first);
    EXPECT_DEATH(IoAcquireCancelSpinLock(&second),
                 "SPIN_LOCK_ALREADY_OWNED: the cancel spin lock acquired by its holder");
    IoReleaseCancelSpinLock(first);
}

TEST_F(CancelDeathTest, ReleasingTheCancelLockWithoutHoldingItStopsTheMachine) {
    EXPECT_DEATH(IoReleaseCancelSpinLock(PASSIVE_LEVEL),
                 "IoReleaseCancelSpinLock by a thread that does not hold the cancel spin lock");
}
