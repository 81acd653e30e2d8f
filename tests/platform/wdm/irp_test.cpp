// IRPs down and up a device stack: stack locations, completion routines, pending, the device
// queue and buffered device control requests.
#include "kernel_fixture.hpp"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// Records, in order, the dispatch and completion events of the current test. `stack()` clears it.
std::vector<std::string> trace;

// Completes with Information 5. The sender receives that value as `info`.
NTSTATUS lower_completes(PDEVICE_OBJECT, PIRP irp) {
    trace.push_back("lower");
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 5;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_SUCCESS;
}

PIRP held_irp;
// Marks the IRP pending and parks it in `held_irp`, where the test thread waits for it and later
// completes it.
NTSTATUS lower_pends(PDEVICE_OBJECT, PIRP irp) {
    trace.push_back("lower pends");
    IoMarkIrpPending(irp);
    held_irp = irp;
    return STATUS_PENDING;
}

PDEVICE_OBJECT upper_device;

// The context is the label string. When the lower driver returned pending, the mark is carried up
// into this device's stack location, as WDM requires of completion routines.
NTSTATUS upper_seen(PDEVICE_OBJECT device, PIRP irp, PVOID context) {
    trace.push_back(std::string("completion ") + static_cast<const char*>(context));
    EXPECT_EQ(device, upper_device);
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    return STATUS_SUCCESS;
}

// Wakes the waiting dispatch routine. Returning `STATUS_MORE_PROCESSING_REQUIRED` halts completion
// here, so `upper_waits` owns the IRP again and must complete it a second time.
NTSTATUS upper_claims(PDEVICE_OBJECT, PIRP, PVOID event) {
    trace.push_back("claimed");
    KeSetEvent(static_cast<PKEVENT>(event), IO_NO_INCREMENT, FALSE);
    return STATUS_MORE_PROCESSING_REQUIRED;
}

PDEVICE_OBJECT lower_device;

// Copies the stack location so the lower driver sees the same parameters. The routine is set to
// run on success, error and cancel, and the lower driver's status is returned unchanged.
NTSTATUS upper_passes(PDEVICE_OBJECT, PIRP irp) {
    trace.push_back("upper");
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, upper_seen, const_cast<char*>("upper"), TRUE, TRUE, TRUE);
    return IoCallDriver(lower_device, irp);
}

// Forwards the IRP synchronously. The event can live on the stack because this frame waits until
// `upper_claims` has signalled it.
NTSTATUS upper_waits(PDEVICE_OBJECT, PIRP irp) {
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, upper_claims, &done, TRUE, TRUE, TRUE);
    IoCallDriver(lower_device, irp);
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    trace.push_back("upper finishes");
    // The status set here overrides the lower driver's success. The sender sees
    // `STATUS_NO_SUCH_DEVICE`.
    irp->IoStatus.Status = STATUS_NO_SUCH_DEVICE;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_NO_SUCH_DEVICE;
}

} // namespace

class IrpTest : public KernelTest {
protected:
    // Attaching returns the lower device, and the upper device's `StackSize` becomes the lower
    // one's 1 plus 1, so 2.
    void stack(PDRIVER_DISPATCH upper_control, PDRIVER_DISPATCH lower_control) {
        trace.clear();
        PDRIVER_OBJECT lower_driver = load("lower");
        PDRIVER_OBJECT upper_driver = load("upper");
        lower_driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = lower_control;
        upper_driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = upper_control;
        lower_device = create(lower_driver, "\\Device\\lower");
        upper = create(upper_driver);
        upper_device = upper;
        EXPECT_EQ(IoAttachDeviceToDeviceStack(upper, lower_device), lower_device);
        EXPECT_EQ(upper->StackSize, 2);
    }
    void TearDown() override {
        IoDetachDevice(lower_device);
        KernelTest::TearDown();
    }
    PDEVICE_OBJECT upper = nullptr;
};

TEST_F(IrpTest, CompletionRunsTheRoutineOfTheDeviceAboveAndReachesTheSender) {
    stack(upper_passes, lower_completes);
    ULONG info = 0;
    char out[8];
    // The request is sent to `lower_device`, yet the trace starts with "upper". A request to a
    // device goes to the top of its attached stack.
    EXPECT_EQ(wdm_io_device_control(lower_device, 1, nullptr, 0, out, sizeof out, &info),
              STATUS_SUCCESS);
    EXPECT_EQ(trace, (std::vector<std::string>{"upper", "lower", "completion upper"}));
    EXPECT_EQ(info, 5u);
}

TEST_F(IrpTest, MoreProcessingStopsCompletionUntilTheDriverCompletesAgain) {
    stack(upper_waits, lower_completes);
    EXPECT_EQ(wdm_io_device_control(upper, 1, nullptr, 0, nullptr, 0, nullptr),
              STATUS_NO_SUCH_DEVICE);
    EXPECT_EQ(trace, (std::vector<std::string>{"lower", "claimed", "upper finishes"}));
}

TEST_F(IrpTest, PendingRequestCompletesLaterWithPendingReturned) {
    stack(upper_passes, lower_pends);
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    std::thread sender(
        [&] { status = wdm_io_device_control(upper, 1, nullptr, 0, nullptr, 0, nullptr); });
    // The sender thread is blocked inside `wdm_io_device_control` until the IRP is completed here.
    while (!held_irp)
        std::this_thread::yield();
    EXPECT_TRUE(held_irp->Tail.Overlay.CurrentStackLocation->Control & SL_PENDING_RETURNED);
    held_irp->IoStatus.Status = STATUS_SUCCESS;
    PIRP irp = held_irp;
    // The pointer is cleared before completing, so no later wait on `held_irp` sees a stale IRP.
    held_irp = nullptr;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    sender.join();
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(trace, (std::vector<std::string>{"upper", "lower pends", "completion upper"}));
}

namespace {

std::vector<PIRP> started;

// Only records each IRP the device queue starts. Completion is left to the test.
void start_io(PDEVICE_OBJECT, PIRP irp) {
    started.push_back(irp);
}

// The IRP is marked pending before `IoStartPacket`, since `start_io` may run within that call.
NTSTATUS queue_it(PDEVICE_OBJECT device, PIRP irp) {
    IoMarkIrpPending(irp);
    IoStartPacket(device, irp, nullptr, nullptr);
    return STATUS_PENDING;
}

} // namespace

TEST_F(KernelTest, DeviceQueueStartsOneRequestAtATimeInOrder) {
    started.clear();
    PDRIVER_OBJECT driver = load("queued");
    driver->DriverStartIo = start_io;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = queue_it;
    PDEVICE_OBJECT device = create(driver);
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([device] {
            EXPECT_EQ(wdm_io_device_control(device, 1, nullptr, 0, nullptr, 0, nullptr),
                      STATUS_SUCCESS);
        });
        // Each sender waits for its request, the later ones queued behind the first.
        while (wdm_threads_blocked() < static_cast<unsigned>(i + 1))
            std::this_thread::yield();
    }
    // The first request has started and the other two wait in the device queue.
    EXPECT_EQ(started.size(), 1u);
    for (size_t done = 0; done < 3; ++done) {
        ASSERT_EQ(started.size(), done + 1);
        PIRP irp = started[done];
        EXPECT_EQ(device->CurrentIrp, irp);
        irp->IoStatus.Status = STATUS_SUCCESS;
        KIRQL old;
        // `IoStartNextPacket` is called at `DISPATCH_LEVEL`. Starting the next packet before
        // completing the current one makes `started` grow by exactly one each round.
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        IoStartNextPacket(device, FALSE);
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        KeLowerIrql(old);
    }
    for (auto& s : senders)
        s.join();
    EXPECT_EQ(device->CurrentIrp, nullptr);
    EXPECT_FALSE(device->DeviceQueue.Busy);
}

namespace {

struct Seen {
    size_t in_len = 0, out_len = 0;
    std::vector<uint8_t> buffer;
} seen;

// Records both lengths and the first `max(in, out)` bytes of the system buffer, then overwrites
// them with 0x5A. It reports the control code as Information and fails code 99.
NTSTATUS buffered(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    seen.in_len = stack->Parameters.DeviceIoControl.InputBufferLength;
    seen.out_len = stack->Parameters.DeviceIoControl.OutputBufferLength;
    const size_t size = std::max(seen.in_len, seen.out_len);
    auto* bytes = static_cast<uint8_t*>(irp->AssociatedIrp.SystemBuffer);
    seen.buffer.assign(bytes, bytes + size);
    std::memset(bytes, 0x5A, size);
    irp->IoStatus.Information = stack->Parameters.DeviceIoControl.IoControlCode;
    irp->IoStatus.Status = stack->Parameters.DeviceIoControl.IoControlCode == 99
                               ? STATUS_INVALID_PARAMETER
                               : STATUS_SUCCESS;
    const NTSTATUS status = irp->IoStatus.Status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

} // namespace

TEST_F(KernelTest, BufferedRequestsShareOneBufferOfInputThenPoisonAndCopyBackOnlyOnSuccess) {
    PDRIVER_OBJECT driver = load("buffered");
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = buffered;
    PDEVICE_OBJECT device = create(driver);
    const uint8_t in[3] = {1, 2, 3};
    std::vector<uint8_t> out(6, 0xEE);
    ULONG info = 77;
    // Information 2 (the code): two bytes come back, the rest of out is untouched.
    EXPECT_EQ(wdm_io_device_control(device, 2, in, 3, out.data(), 6, &info), STATUS_SUCCESS);
    // One shared buffer of `max(3, 6) = 6` bytes: the 3 input bytes, then 3 untouched pool bytes
    // holding the 0xBD poison.
    EXPECT_EQ(seen.buffer, (std::vector<uint8_t>{1, 2, 3, 0xBD, 0xBD, 0xBD}));
    EXPECT_EQ(info, 2u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x5A, 0x5A, 0xEE, 0xEE, 0xEE, 0xEE}));
    // All of the output buffer may be reported.
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(wdm_io_device_control(device, 6, in, 3, out.data(), 6, &info), STATUS_SUCCESS);
    EXPECT_EQ(info, 6u);
    EXPECT_EQ(out, std::vector<uint8_t>(6, 0x5A));
    // A failed request copies nothing back.
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(wdm_io_device_control(device, 99, in, 3, out.data(), 6, &info),
              STATUS_INVALID_PARAMETER);
    // The driver set Information to 99, yet a failed request reports 0.
    EXPECT_EQ(info, 0u);
    EXPECT_EQ(out, std::vector<uint8_t>(6, 0xEE));
    // A length without its buffer never reaches the driver.
    seen = Seen{};
    EXPECT_EQ(wdm_io_device_control(device, 2, nullptr, 3, out.data(), 6, &info),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(wdm_io_device_control(device, 2, in, 3, nullptr, 6, &info), STATUS_INVALID_PARAMETER);
    // The driver's `in_len` is still 0, which proves neither bad request reached the driver.
    EXPECT_EQ(seen.in_len, 0u);
}
