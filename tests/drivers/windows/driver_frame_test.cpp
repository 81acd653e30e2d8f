// The driver frame: names, service parameters, start-up and its failures, PnP states, power,
// the interrupt path and removal.
#include "pnp_fixture.hpp"

#include <functional>

namespace {

// Entry routine of a second driver that sets nothing up; it only owns the devices NamesTest uses
// to block names.
NTSTATUS idle_entry(PDRIVER_OBJECT, PUNICODE_STRING) {
    return STATUS_SUCCESS;
}

// DriverEntry reads RemovableDiskFlag and SupportPreventAllowMediumRemovalCommand from this key.
const char* service_parameters =
    "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\tavrel\\Parameters";

} // namespace

// Blocks device names and DosDevices links before the driver's AddDevice runs. TearDown deletes
// the devices and links taken, then unloads the other driver, and only then runs PnpTest's own
// teardown.
class NamesTest : public PnpTest {
protected:
    void TearDown() override {
        for (PDEVICE_OBJECT d : taken)
            IoDeleteDevice(d);
        for (int m : links) {
            auto link = wide("\\DosDevices\\hw_tpm_" + std::to_string(m));
            UNICODE_STRING l;
            RtlInitUnicodeString(&l, link.data());
            IoDeleteSymbolicLink(&l);
        }
        if (other)
            wdm_pnp_unload_driver(other);
        PnpTest::TearDown();
    }

    // The other driver is loaded on the first call only; each call makes \Device\hw_tpm_n with no
    // extension.
    void take_device(int n) {
        if (!other)
            ASSERT_EQ(wdm_pnp_load_driver(idle_entry, "other", &other), STATUS_SUCCESS);
        auto name = wide("\\Device\\hw_tpm_" + std::to_string(n));
        UNICODE_STRING text;
        RtlInitUnicodeString(&text, name.data());
        PDEVICE_OBJECT device;
        ASSERT_EQ(IoCreateDevice(other, 0, &text, 0, 0, FALSE, &device), STATUS_SUCCESS);
        taken.push_back(device);
    }

    // The link points somewhere other than the driver's device; m is recorded so TearDown can
    // delete the link again.
    void take_link(int m) {
        auto link = wide("\\DosDevices\\hw_tpm_" + std::to_string(m));
        auto target = wide("\\Device\\elsewhere");
        UNICODE_STRING l, t;
        RtlInitUnicodeString(&l, link.data());
        RtlInitUnicodeString(&t, target.data());
        ASSERT_EQ(IoCreateSymbolicLink(&l, &t), STATUS_SUCCESS);
        links.push_back(m);
    }

    PDRIVER_OBJECT other = nullptr;
    std::vector<PDEVICE_OBJECT> taken;
    std::vector<int> links;
};

// Device and link numbers are chosen apart: with device name 0 taken the device becomes hw_tpm_1,
// yet it gets the first free link, hw_tpm_0.
TEST_F(NamesTest, TakenDeviceNameGivesTheNextNumberWithTheFirstFreeLink) {
    take_device(0);
    ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
    EXPECT_EQ(wdm_lookup_device("\\Device\\hw_tpm_1"), fdo());
    ASSERT_NE(wdm_link_target("\\DosDevices\\hw_tpm_0"), nullptr);
    EXPECT_STREQ(wdm_link_target("\\DosDevices\\hw_tpm_0"), "\\Device\\hw_tpm_1");
}

// All 256 device numbers, 0 to 255, are taken. The pool count is taken after the loop, because the
// other driver's devices use pool too; a failed add must leave it as it was.
TEST_F(NamesTest, AllDeviceNamesTakenFailsCleanly) {
    for (int n = 0; n < 256; ++n)
        take_device(n);
    const size_t pool = wdm_pool_blocks();
    EXPECT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(fdo(), nullptr);
    EXPECT_EQ(wdm_link_target("\\DosDevices\\hw_tpm_0"), nullptr);
    EXPECT_EQ(wdm_pool_blocks(), pool);
}

// With every link taken, the device that was made is deleted again and detached, and the pool
// returns to the fixture's starting count.
TEST_F(NamesTest, AllLinksTakenDeletesTheDeviceAgain) {
    for (int m = 0; m < 256; ++m)
        take_link(m);
    EXPECT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(fdo(), nullptr);
    EXPECT_EQ(wdm_lookup_device("\\Device\\hw_tpm_0"), nullptr);
    EXPECT_EQ(wdm_pool_blocks(), pool_before);
    EXPECT_EQ(pdo->AttachedDevice, nullptr);
}

TEST_F(PnpTest, AddDeviceSetsUpTheMainDevice) {
    const ULONG ports = IoGetConfigurationInformation()->ScsiPortCount;
    ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
    PDEVICE_OBJECT device = fdo();
    // 0x2050 is DO_DIRECT_IO (0x10), DO_DEVICE_HAS_NAME (0x40) and DO_POWER_PAGABLE (0x2000), so
    // all three must be set.
    EXPECT_EQ(device->Flags & (DO_DIRECT_IO | DO_POWER_PAGABLE | DO_DEVICE_HAS_NAME), 0x2050u);
    EXPECT_EQ(device->Flags & DO_DEVICE_INITIALIZING, 0u);
    EXPECT_GE(device->AlignmentRequirement, FILE_WORD_ALIGNMENT);
    EXPECT_EQ(device->DeviceType, FILE_DEVICE_BUS_EXTENDER);
    EXPECT_EQ(pdo->AttachedDevice, device);
    EXPECT_EQ(ext()->pnp_state, WIN_PNP_NOT_STARTED);
    // AddDevice counts one more SCSI port, and removal takes it back.
    EXPECT_EQ(IoGetConfigurationInformation()->ScsiPortCount, ports + 1);
    wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE);
    EXPECT_EQ(IoGetConfigurationInformation()->ScsiPortCount, ports);
}

// key says whether the Parameters key exists; values are the DWORDs written into it; removable and
// prevent are the globals expected after DriverEntry.
struct ParameterCase {
    bool key;
    std::vector<std::pair<const char*, uint32_t>> values;
    ULONG removable;
    ULONG prevent;
};

// Both globals are set to 99 first, so a value DriverEntry never writes would show. A missing key
// or value reads as 0, and value names match regardless of case ("removablediskflag" yields 2).
TEST(ServiceParametersTest, AbsentParametersReadAsZero) {
    const ParameterCase cases[] = {
        {false, {}, 0, 0},
        {true, {}, 0, 0},
        {true, {{"RemovableDiskFlag", 1}}, 1, 0},
        {true, {{"SupportPreventAllowMediumRemovalCommand", 7}}, 0, 7},
        {true, {{"removablediskflag", 2}, {"SupportPreventAllowMediumRemovalCommand", 1}}, 2, 1},
    };
    for (const ParameterCase& c : cases) {
        // The reset clears the registry that the previous case wrote.
        wdm_kernel_reset();
        if (c.key)
            wdm_registry_create_key(service_parameters);
        for (const auto& value : c.values)
            wdm_registry_set_dword(service_parameters, value.first, value.second);
        win_removable_disk_flag = win_prevent_removal_flag = 99;
        PDRIVER_OBJECT driver;
        ASSERT_EQ(wdm_pnp_load_driver(DriverEntry, "tavrel", &driver), STATUS_SUCCESS);
        EXPECT_EQ(win_removable_disk_flag, c.removable);
        EXPECT_EQ(win_prevent_removal_flag, c.prevent);
        wdm_pnp_unload_driver(driver);
    }
    wdm_kernel_reset();
    wdm_registry_set_dword(service_parameters, "RemovableDiskFlag", 1);
    // A failing registry read gives 0 even though the value is 1, and the load still succeeds.
    wdm_fault_inject(WDM_FAULT_REGISTRY, 0, STATUS_INSUFFICIENT_RESOURCES);
    PDRIVER_OBJECT driver;
    ASSERT_EQ(wdm_pnp_load_driver(DriverEntry, "tavrel", &driver), STATUS_SUCCESS);
    EXPECT_EQ(win_removable_disk_flag, 0u);
    wdm_pnp_unload_driver(driver);
    wdm_kernel_reset();
}

// ports[0] is the control block and ports[1] the SD master. Control register 6 holds the value
// that the restart and interrupt tests also expect; SD offset 60 holds the last value of the
// start-up writes. The two threads are the card-detect and worker threads named in the failure
// table.
TEST_F(PnpTest, StartBringsTheCardIntoService) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    EXPECT_EQ(ext()->pnp_state, WIN_PNP_STARTED);
    EXPECT_EQ(ext()->ctrl_base, resources.ports[0].start);
    EXPECT_EQ(ext()->sd_base, resources.ports[1].start);
    EXPECT_EQ(card_ctrl_read16(card, 6), 0x0400);
    EXPECT_EQ(card_sd_read32(card, 60), 0x8000C5u);
    EXPECT_EQ(card_sd_read32(card, 4) & 0x1FF, 0x151u);
    EXPECT_EQ(wdm_threads_running(), 2u);
    EXPECT_EQ(wdm_interrupts_connected(), 1u);
}

// The SD master's writes during a start: the interrupt enables cleared before the interrupt is
// connected, then the controller's start-up.
TEST_F(PnpTest, StartUpResetsAndStartsTheSdMaster) {
    using Write = std::pair<uint16_t, uint32_t>;
    const std::vector<Write> start_up = {{60, 0},     {4, 0}, {60, 0},    {12, 0}, {44, 0},
                                         {56, 0x7FF}, {0, 2}, {4, 0x151}, {0, 3},  {60, 0x8000C5}};
    // A controller left running is stopped first, right after its clock.
    for (uint32_t control_before : {0u, 2u}) {
        SCOPED_TRACE(control_before);
        std::vector<Write> expected = start_up;
        // A controller left running (control 2) adds one stop write at index 2, after the first
        // two writes.
        if (control_before)
            expected.insert(expected.begin() + 2, Write{0, 0});
        // Preset before the add, so the start-up finds them already there.
        card_sd_write32(card, 0, control_before);
        card_sd_write32(card, 4, 0x0BFF);
        ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
        // The log is cleared after the add, so only the start's writes are compared.
        card_model::clear_logs(card);
        ASSERT_EQ(wdm_pnp_start_device(pdo, &resources), STATUS_SUCCESS);
        std::vector<Write> writes;
        for (const auto& access : card_model::register_log(card))
            if (access.kind == card_model::Access::sd_write32)
                writes.emplace_back(access.offset, access.value);
        EXPECT_EQ(writes, expected);
        // Removing ends the pass, so the second pass adds a fresh device.
        wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE);
    }
}

// Time is measured on the virtual clock that SetUp resets: the start gives up between 1000 and
// 1010 ms after it begins.
TEST_F(PnpTest, SdMasterThatDoesNotStartFailsTheStartAfterASecond) {
    resources.ports[1].start = 0xE000; // nothing answers there
    ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
    const uint64_t before = vclock_now_ns();
    EXPECT_EQ(wdm_pnp_start_device(pdo, &resources), (NTSTATUS)0xC000009EL);
    const uint64_t spent_ms = (vclock_now_ns() - before) / VCLOCK_NS_PER_MS;
    EXPECT_GE(spent_ms, 1000u);
    EXPECT_LE(spent_ms, 1010u);
}

// arrange changes the resources, the falsify flags or the card, or arms a fault, before the device
// is added. ports_found marks the rows where the port ranges are accepted, so the driver has
// reached control register 6 and must leave it 0.
struct StartFailure {
    const char* name;
    std::function<void(PnpTest&, wdm_pci_resources&, PnpTest::Falsify&, struct card*)> arrange;
    NTSTATUS status;
    bool ports_found;
};

class StartFailureTest : public PnpTest, public ::testing::WithParamInterface<int> {};

// A function-local static, so the instantiation below can read its size when tests are registered.
const std::vector<StartFailure>& start_failures() {
    static const std::vector<StartFailure> table = {
        {"revision", [](PnpTest&, auto&, auto&, struct card* c) { card_set_revision(c, 0xD003); },
         (NTSTATUS)0xC0000182L, true},
        {"loopback", [](PnpTest&, auto&, auto& f, struct card*) { f.loopback = true; },
         (NTSTATUS)0xC000009CL, true},
        {"one port range", [](PnpTest&, auto& r, auto&, struct card*) { r.port_count = 1; },
         (NTSTATUS)0xC000009AL, false},
        {"port lengths", [](PnpTest&, auto& r, auto&, struct card*) { r.ports[1].length = 64; },
         (NTSTATUS)0xC000009AL, false},
        {"card-detect thread",
         [](PnpTest&, auto&, auto&, struct card*) {
             wdm_fault_inject(WDM_FAULT_CREATE_THREAD, 0, (NTSTATUS)0xC0000017L);
         },
         (NTSTATUS)0xC0000017L, true},
        {"worker thread",
         [](PnpTest&, auto&, auto&, struct card*) {
             // Skip 1 lets the first thread creation pass, so the worker thread fails after the
             // card-detect thread was made; the unwinding must stop that one too.
             wdm_fault_inject(WDM_FAULT_CREATE_THREAD, 1, (NTSTATUS)0xC0000017L);
         },
         (NTSTATUS)0xC0000017L, true},
        {"worker reference",
         [](PnpTest&, auto&, auto&, struct card*) {
             wdm_fault_inject(WDM_FAULT_REFERENCE, 1, (NTSTATUS)0xC0000024L);
         },
         (NTSTATUS)0xC0000024L, true},
        {"interrupt",
         [](PnpTest&, auto&, auto&, struct card*) {
             wdm_fault_inject(WDM_FAULT_CONNECT, 0, (NTSTATUS)0xC000000DL);
         },
         (NTSTATUS)0xC000000DL, true},
        {"SD master", [](PnpTest&, auto& r, auto&, struct card*) { r.ports[1].start = 0xE000; },
         (NTSTATUS)0xC000009EL, true},
        {"mask read-back", [](PnpTest&, auto&, auto& f, struct card*) { f.mask = true; },
         (NTSTATUS)0xC000009AL, true},
    };
    return table;
}

// Whatever the failure, the device stays NOT_STARTED with no thread and no interrupt, and a later
// removal frees everything back to the fixture's pool count.
TEST_P(StartFailureTest, FailureHasItsStatusAndUnwindsEverything) {
    const StartFailure& row = start_failures()[GetParam()];
    SCOPED_TRACE(row.name);
    row.arrange(*this, resources, falsify, card);
    ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
    card_model::clear_logs(card);
    EXPECT_EQ(wdm_pnp_start_device(pdo, &resources), row.status);
    EXPECT_EQ(ext()->pnp_state, WIN_PNP_NOT_STARTED);
    EXPECT_EQ(wdm_threads_running(), 0u);
    EXPECT_EQ(wdm_interrupts_connected(), 0u);
    if (row.ports_found)
        EXPECT_EQ(last_write(6), 0);
    EXPECT_EQ(wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(fdo(), nullptr);
    EXPECT_EQ(wdm_lookup_device("\\DosDevices\\hw_tpm_0"), nullptr);
    EXPECT_EQ(wdm_pool_blocks(), pool_before);
}

INSTANTIATE_TEST_SUITE_P(Table, StartFailureTest,
                         ::testing::Range(0, static_cast<int>(start_failures().size())));

TEST_F(PnpTest, RemovalWithoutStartIsSafe) {
    ASSERT_EQ(wdm_pnp_add_device(driver, pdo), STATUS_SUCCESS);
    EXPECT_EQ(wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(fdo(), nullptr);
    EXPECT_EQ(pdo->AttachedDevice, nullptr);
    EXPECT_EQ(wdm_pool_blocks(), pool_before);
}

TEST_F(PnpTest, StatesFollowQueriesCancelsAndStops) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    struct Step {
        UCHAR minor;
        int state;
    };
    // CANCEL_STOP while already started, in the fifth step, leaves the state at STARTED.
    const Step steps[] = {
        {IRP_MN_QUERY_STOP_DEVICE, WIN_PNP_STOP_PENDING},
        {IRP_MN_CANCEL_STOP_DEVICE, WIN_PNP_STARTED},
        {IRP_MN_QUERY_REMOVE_DEVICE, WIN_PNP_REMOVE_PENDING},
        {IRP_MN_CANCEL_REMOVE_DEVICE, WIN_PNP_STARTED},
        {IRP_MN_CANCEL_STOP_DEVICE, WIN_PNP_STARTED},
        {IRP_MN_QUERY_STOP_DEVICE, WIN_PNP_STOP_PENDING},
        {IRP_MN_STOP_DEVICE, WIN_PNP_STOPPED},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(wdm_pnp_send(pdo, step.minor), STATUS_SUCCESS);
        EXPECT_EQ(ext()->pnp_state, step.state) << int(step.minor);
    }
}

// After a stop and a new start there are still exactly two threads and one interrupt.
TEST_F(PnpTest, RestartAfterStopKeepsOneSetOfThreadsAndOneInterrupt) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    ASSERT_EQ(wdm_pnp_send(pdo, IRP_MN_STOP_DEVICE), STATUS_SUCCESS);
    ASSERT_EQ(wdm_pnp_start_device(pdo, &resources), STATUS_SUCCESS);
    EXPECT_EQ(ext()->pnp_state, WIN_PNP_STARTED);
    EXPECT_EQ(wdm_threads_running(), 2u);
    EXPECT_EQ(wdm_interrupts_connected(), 1u);
    EXPECT_EQ(card_ctrl_read16(card, 6), 0x0400);
}

TEST_F(PnpTest, RemovalStopsEverythingAndLaterRequestsAreRefused) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    PDEVICE_OBJECT device = fdo();
    // The extra reference keeps the device object alive after removal, so an IOCTL can still be
    // sent to it. Releasing it is what brings the pool back to its starting count.
    ObReferenceObject(device);
    EXPECT_EQ(wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(wdm_threads_running(), 0u);
    EXPECT_EQ(wdm_interrupts_connected(), 0u);
    EXPECT_EQ(card_ctrl_read16(card, 6), 0);
    EXPECT_EQ(card_sd_read32(card, 60), 0u);
    EXPECT_EQ(wdm_lookup_device("\\DosDevices\\hw_tpm_0"), nullptr);
    ULONG info = 7;
    // A request to the removed device gets DELETE_PENDING, and the 7 in information is cleared to
    // 0.
    EXPECT_EQ(wdm_io_device_control(device, 0x80022058u, nullptr, 0, nullptr, 0, &info),
              STATUS_DELETE_PENDING);
    EXPECT_EQ(info, 0u);
    ObDereferenceObject(device);
    EXPECT_EQ(wdm_pool_blocks(), pool_before);
}

// A child disk device of the started main device, as card detection makes it.
static PDEVICE_OBJECT make_child(PDRIVER_OBJECT driver, PDEVICE_OBJECT main_device) {
    PDEVICE_OBJECT child = nullptr;
    if (IoCreateDevice(driver, sizeof(win_pdo_extension), nullptr, FILE_DEVICE_DISK, 0, FALSE,
                       &child) != STATUS_SUCCESS)
        return nullptr;
    auto* child_ext = static_cast<win_pdo_extension*>(child->DeviceExtension);
    child_ext->self = child;
    child_ext->is_main = FALSE;
    child_ext->main_device = main_device;
    static_cast<win_fdo_extension*>(main_device->DeviceExtension)->child = child;
    return child;
}

// Deleting a device wants PASSIVE_LEVEL; the device's fast mutex holds APC_LEVEL.
TEST_F(PnpTest, ChildDiskIsDeletedAtPassiveLevel) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    // Removing the child clears the main device's pointer to it and takes it off the driver's
    // device list.
    PDEVICE_OBJECT child = make_child(driver, fdo());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(wdm_pnp_send(child, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(ext()->child, nullptr);
    EXPECT_EQ(fdo()->NextDevice, nullptr);

    // A second child is removed together with the main device, leaving the driver no devices and
    // the pool at its starting count.
    ASSERT_NE(make_child(driver, fdo()), nullptr);
    EXPECT_EQ(wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
    EXPECT_EQ(driver->DeviceObject, nullptr);
    EXPECT_EQ(wdm_pool_blocks(), pool_before);
}

TEST_F(PnpTest, PnpRequestsToARemovedDeviceFail) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    PDEVICE_OBJECT device = fdo();
    ObReferenceObject(device);
    // The state is forced to REMOVED and put back afterwards, so the fixture's teardown can remove
    // the device.
    ext()->pnp_state = WIN_PNP_REMOVED;
    EXPECT_EQ(wdm_pnp_send(pdo, IRP_MN_QUERY_STOP_DEVICE), STATUS_NO_SUCH_DEVICE);
    ext()->pnp_state = WIN_PNP_STARTED;
    ObDereferenceObject(device);
}

TEST_F(PnpTest, SleepAndHibernateQueriesAreRefused) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    struct Case {
        SYSTEM_POWER_STATE state;
        NTSTATUS status;
    };
    // Only Working and Shutdown pass the query. A SET_POWER to S3 still succeeds, since WDM
    // drivers must not fail a system set-power request.
    const Case cases[] = {
        {PowerSystemWorking, STATUS_SUCCESS},         {PowerSystemSleeping1, STATUS_NOT_SUPPORTED},
        {PowerSystemSleeping3, STATUS_NOT_SUPPORTED}, {PowerSystemHibernate, STATUS_NOT_SUPPORTED},
        {PowerSystemShutdown, STATUS_SUCCESS},
    };
    for (const Case& c : cases) {
        POWER_STATE state;
        state.SystemState = c.state;
        EXPECT_EQ(wdm_power_send(pdo, IRP_MN_QUERY_POWER, SystemPowerState, state), c.status)
            << c.state;
    }
    POWER_STATE s3;
    s3.SystemState = PowerSystemSleeping3;
    EXPECT_EQ(wdm_power_send(pdo, IRP_MN_SET_POWER, SystemPowerState, s3), STATUS_SUCCESS);
}

TEST_F(PnpTest, BusRelationsFromBelowPassUntouchedWithoutAChild) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    PDEVICE_RELATIONS relations = nullptr;
    // Without a child the driver adds nothing: the list from below keeps a count of 0. Removal
    // relations are left unhandled.
    EXPECT_EQ(wdm_pnp_query_relations(pdo, BusRelations, &relations), STATUS_SUCCESS);
    ASSERT_NE(relations, nullptr);
    EXPECT_EQ(relations->Count, 0u);
    wdm_pnp_free_relations(relations);
    EXPECT_EQ(wdm_pnp_query_relations(pdo, RemovalRelations, &relations), STATUS_NOT_SUPPORTED);
}

TEST_F(PnpTest, InterruptRunsTheServiceRoutineAndTheDpc) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    // Enable the loopback source and raise it: the line goes high.
    card_ctrl_write16(card, 6, 0x8000);
    card_ctrl_write16(card, 4, 0x0102);
    // Runs the interrupt service routine and then its DPC: one interrupt is counted, the loopback
    // bit is saved and cleared, the enables return to 0x0400, and the line drops.
    wdm_interrupt_quiesce();
    EXPECT_EQ(ext()->irq_count, 1u);
    EXPECT_TRUE(ext()->isr_status & 0x8000);
    EXPECT_EQ(card_ctrl_read16(card, 4) & 0x8000, 0);
    EXPECT_EQ(card_ctrl_read16(card, 6), 0x0400);
    EXPECT_EQ(card_irq_line(card), 0);
}

// The card model's slot is empty; an insertion is reported to the driver once, and the empty slot
// then raises the removal by itself.
TEST_F(PnpTest, CardInsertedAndPulledAgainIsForgotten) {
    ASSERT_EQ(add_and_start(), STATUS_SUCCESS);
    card_sd_write32(card, 4, 0x0BFF); // a card's bus and clock settings
    card_model::clear_logs(card);
    // These falsify fields make the driver's SD status read show 0x800000 although the model's
    // slot is empty.
    falsify.sd_status = 0x800000;
    falsify.sd_irq_reads = 1;
    wdm_interrupt_line_set(resources.vector, 1);
    wdm_settle();
    std::vector<uint32_t> enables;
    for (const auto& access : card_model::register_log(card))
        if (access.kind == card_model::Access::sd_write32 && access.offset == 60)
            enables.push_back(access.value & 0x2800000u);
    // Exactly two enable writes are expected, each with one of the two masked bits set, and then
    // neither a card nor a busy detection nor a child is left.
    EXPECT_EQ(enables, (std::vector<uint32_t>{0x2000000u, 0x800000u}));
    EXPECT_FALSE(ext()->card_present);
    EXPECT_FALSE(ext()->card_detect_busy);
    // Four-bit bus off, identification divider and clock on; other bits stay.
    EXPECT_EQ(card_sd_read32(card, 4) & 0xFFFu, 0x351u);
    EXPECT_EQ(card_ctrl_read16(card, 6), 0x0400);
    EXPECT_EQ(ext()->child, nullptr);
}

TEST(DriverEntryTest, NoMemoryForTheParametersPathFailsTheLoad) {
    wdm_kernel_reset();
    wdm_fault_inject(WDM_FAULT_POOL, 0, STATUS_INSUFFICIENT_RESOURCES);
    PDRIVER_OBJECT driver = nullptr;
    // A failed pool allocation fails the load and leaves driver null. The kernel is reset before
    // and after, since this test has no fixture to do it.
    EXPECT_EQ(wdm_pnp_load_driver(DriverEntry, "tavrel", &driver), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(driver, nullptr);
    wdm_kernel_reset();
}

TEST_F(PnpTest, AddDeviceFailuresLeaveNothingBehind) {
    struct Case {
        wdm_fault point;
        unsigned skip;
        NTSTATUS status;
    };
    // The two pool rows fail the first and the second allocation. The link row does not fail: one
    // link number is passed over.
    const Case cases[] = {
        {WDM_FAULT_CREATE_DEVICE, 0, STATUS_UNSUCCESSFUL},
        {WDM_FAULT_POOL, 0, STATUS_INSUFFICIENT_RESOURCES},
        {WDM_FAULT_POOL, 1, STATUS_INSUFFICIENT_RESOURCES},
        {WDM_FAULT_CREATE_LINK, 0, STATUS_UNSUCCESSFUL},
        {WDM_FAULT_ATTACH, 0, STATUS_NO_SUCH_DEVICE},
    };
    const ULONG ports = IoGetConfigurationInformation()->ScsiPortCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point << "/" << c.skip);
        wdm_fault_inject(c.point, c.skip, c.status);
        const NTSTATUS status = wdm_pnp_add_device(driver, pdo);
        // Cleared right after the add, so a fault the add never consumed cannot reach the removal
        // or the next case.
        wdm_fault_clear();
        if (c.point == WDM_FAULT_CREATE_LINK) {
            // One failed link number is passed over; the next one is taken.
            ASSERT_EQ(status, STATUS_SUCCESS);
            EXPECT_STREQ(wdm_link_target("\\DosDevices\\hw_tpm_1"), "\\Device\\hw_tpm_0");
            // The link case succeeds, so its device is removed here, and the checks below hold for
            // every case.
            wdm_pnp_send(pdo, IRP_MN_REMOVE_DEVICE);
        } else {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_EQ(fdo(), nullptr);
        EXPECT_EQ(wdm_lookup_device("\\Device\\hw_tpm_0"), nullptr);
        EXPECT_EQ(wdm_link_target("\\DosDevices\\hw_tpm_0"), nullptr);
        EXPECT_EQ(pdo->AttachedDevice, nullptr);
        EXPECT_EQ(wdm_pool_blocks(), pool_before);
        EXPECT_EQ(IoGetConfigurationInformation()->ScsiPortCount, ports);
    }
}
