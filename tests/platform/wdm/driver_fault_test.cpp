// Small drivers with one fault each: the simulated kernel stops each of them with a message, as
// the checked kernel with its verifier on would, instead of letting the fault pass unseen.
#include "kernel_fixture.hpp"

#include <cstring>
#include <vector>

namespace {

NTSTATUS complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Reports one byte more than the caller's output buffer holds.
NTSTATUS over_reports(PDEVICE_OBJECT, PIRP irp) {
    const ULONG out_len =
        IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
    return complete(irp, STATUS_SUCCESS, out_len + 1);
}

PIRP held;

// Keeps the request for later without marking it pending.
NTSTATUS pends_unmarked(PDEVICE_OBJECT, PIRP irp) {
    held = irp;
    return STATUS_PENDING;
}

// Marks the request pending, completes it and says it is done.
NTSTATUS marks_and_succeeds(PDEVICE_OBJECT, PIRP irp) {
    IoMarkIrpPending(irp);
    return complete(irp, STATUS_SUCCESS, 0);
}

// Allocates a block on create and never frees it.
NTSTATUS leaks_on_create(PDEVICE_OBJECT, PIRP irp) {
    ExAllocatePoolWithTag(NonPagedPool, 1, 'kaeL');
    return complete(irp, STATUS_SUCCESS, 0);
}

std::vector<uint8_t> handed_out;

// Hands a fresh pool block's bytes to the caller without writing them.
NTSTATUS copies_fresh_pool(PDEVICE_OBJECT, PIRP irp) {
    auto* block = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, 4, 'looP'));
    std::memcpy(irp->AssociatedIrp.SystemBuffer, block, 4);
    ExFreePoolWithTag(block, 'looP');
    return complete(irp, STATUS_SUCCESS, 4);
}

} // namespace

class DriverFaultTest : public KernelTest {
protected:
    PDEVICE_OBJECT device_with(UCHAR major, PDRIVER_DISPATCH dispatch) {
        PDRIVER_OBJECT driver = load("faulty");
        driver->MajorFunction[major] = dispatch;
        return create(driver);
    }
};

using DriverFaultDeathTest = DriverFaultTest;

TEST_F(DriverFaultTest, PoolBlocksComeBackHoldingThePoisonByte) {
    PDEVICE_OBJECT device = device_with(IRP_MJ_DEVICE_CONTROL, copies_fresh_pool);
    std::vector<uint8_t> out(4, 0);
    ULONG info = 0;
    ASSERT_EQ(wdm_io_device_control(device, 1, nullptr, 0, out.data(), 4, &info), STATUS_SUCCESS);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0xBD));
}

TEST_F(DriverFaultDeathTest, ReportingMoreBytesThanTheOutputBufferHoldsStopsTheMachine) {
    PDEVICE_OBJECT device = device_with(IRP_MJ_DEVICE_CONTROL, over_reports);
    std::vector<uint8_t> out(4);
    EXPECT_DEATH(wdm_io_device_control(device, 1, nullptr, 0, out.data(), 4, nullptr),
                 "a buffered request reports 5 bytes for an output buffer of 4");
}

TEST_F(DriverFaultDeathTest, PendingWithoutTheMarkStopsTheMachine) {
    PDEVICE_OBJECT device = device_with(IRP_MJ_DEVICE_CONTROL, pends_unmarked);
    EXPECT_DEATH(wdm_io_device_control(device, 1, nullptr, 0, nullptr, 0, nullptr),
                 "faulty returned STATUS_PENDING without IoMarkIrpPending");
}

TEST_F(DriverFaultDeathTest, AMarkWithAnotherStatusStopsTheMachine) {
    PDEVICE_OBJECT device = device_with(IRP_MJ_DEVICE_CONTROL, marks_and_succeeds);
    EXPECT_DEATH(wdm_io_device_control(device, 1, nullptr, 0, nullptr, 0, nullptr),
                 "faulty marked an IRP pending and returned another status");
}

TEST_F(DriverFaultDeathTest, UnloadingWithPoolNotFreedStopsTheMachine) {
    EXPECT_DEATH(
        {
            PDRIVER_OBJECT driver = nullptr;
            wdm_pnp_load_driver(no_entry, "leaky", &driver);
            driver->MajorFunction[IRP_MJ_CREATE] = leaks_on_create;
            PDEVICE_OBJECT device = nullptr;
            IoCreateDevice(driver, 0, nullptr, 0, 0, FALSE, &device);
            wdm_io_send_major(device, IRP_MJ_CREATE);
            IoDeleteDevice(device);
            wdm_pnp_unload_driver(driver);
        },
        "leaky unloaded with 1 pool block\\(s\\) of 1 byte\\(s\\) not freed");
}
