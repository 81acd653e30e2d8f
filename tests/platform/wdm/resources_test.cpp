// START_DEVICE hands a driver its resources twice: as the bus knows them and as the processor
// uses them. A driver that takes the raw list for the translated one finds no device.
#include "kernel_fixture.hpp"

namespace {

struct Taken {
    ULONG_PTR port = 0;
    USHORT read = 0;
    NTSTATUS connected = STATUS_PENDING;
};

Taken taken;
bool use_raw;

BOOLEAN never_mine(PKINTERRUPT, PVOID) {
    return FALSE;
}

// Takes the first port range and the interrupt from one of the two lists, reads the port and
// connects the interrupt.
NTSTATUS start_with(PDEVICE_OBJECT, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    PCM_RESOURCE_LIST list = use_raw ? stack->Parameters.StartDevice.AllocatedResources
                                     : stack->Parameters.StartDevice.AllocatedResourcesTranslated;
    const CM_PARTIAL_RESOURCE_LIST& partial = list->List[0].PartialResourceList;
    const CM_PARTIAL_RESOURCE_DESCRIPTOR& port = partial.PartialDescriptors[0];
    const CM_PARTIAL_RESOURCE_DESCRIPTOR& line = partial.PartialDescriptors[1];
    taken.port = static_cast<ULONG_PTR>(port.u.Port.Start.QuadPart);
    taken.read = READ_PORT_USHORT(reinterpret_cast<PUSHORT>(taken.port));
    PKINTERRUPT interrupt = nullptr;
    const auto level = static_cast<KIRQL>(line.u.Interrupt.Level);
    taken.connected =
        IoConnectInterrupt(&interrupt, never_mine, nullptr, nullptr, line.u.Interrupt.Vector, level,
                           level, LevelSensitive, TRUE, line.u.Interrupt.Affinity, FALSE);
    if (NT_SUCCESS(taken.connected))
        IoDisconnectInterrupt(interrupt);
    irp->IoStatus.Status = taken.connected;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return taken.connected;
}

uint16_t card_answers(void*, uint16_t) {
    return 0x1234;
}

} // namespace

TEST_F(KernelTest, OnlyTheTranslatedResourcesReachTheDevice) {
    static const wdm_port_ops ops = {card_answers, nullptr, nullptr, nullptr};
    wdm_port_map(0xD000, 256, &ops, nullptr);
    wdm_pci_resources resources{};
    resources.port_count = 1;
    resources.ports[0] = {0xD000, 256, 0x1000};
    resources.has_interrupt = 1;
    resources.level = 5;
    resources.vector = 0x81;
    resources.affinity = 1;
    resources.share = CmResourceShareShared;
    resources.line = 11;
    PDRIVER_OBJECT driver = load("resources");
    driver->MajorFunction[IRP_MJ_PNP] = start_with;
    PDEVICE_OBJECT device = create(driver);

    use_raw = false;
    EXPECT_EQ(wdm_pnp_start_device(device, &resources), STATUS_SUCCESS);
    EXPECT_EQ(taken.port, 0xD000u);
    EXPECT_EQ(taken.read, 0x1234);

    // The bus address answers nothing, and the bus line is no vector of the processor's.
    use_raw = true;
    EXPECT_EQ(wdm_pnp_start_device(device, &resources), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(taken.port, 0x1000u);
    EXPECT_EQ(taken.read, 0xFFFF);
}

namespace {

uint32_t fifo_word = 0;
uint32_t fifo_out(void*, uint16_t) {
    return ++fifo_word * 0x01010101u;
}
std::vector<uint32_t> fifo_in;
void fifo_take(void*, uint16_t, uint32_t value) {
    fifo_in.push_back(value);
}

} // namespace

// The processor's string instructions move port words to and from a buffer at any address, as
// a storage driver's data buffer may be aligned to two bytes only.
TEST_F(KernelTest, PortBuffersMayLieAtAnyAddress) {
    static const wdm_port_ops ops = {nullptr, nullptr, fifo_out, fifo_take};
    wdm_port_map(0xE000, 128, &ops, nullptr);
    auto* fifo = reinterpret_cast<PULONG>(static_cast<ULONG_PTR>(0xE044));
    alignas(4) UCHAR bytes[16] = {};
    for (ULONG_PTR shift : {1, 2, 3}) {
        fifo_word = 0;
        READ_PORT_BUFFER_ULONG(fifo, reinterpret_cast<PULONG>(bytes + shift), 3);
        EXPECT_EQ(bytes[shift], 1);
        EXPECT_EQ(bytes[shift + 4], 2);
        EXPECT_EQ(bytes[shift + 11], 3);
        fifo_in.clear();
        WRITE_PORT_BUFFER_ULONG(fifo, reinterpret_cast<PULONG>(bytes + shift), 3);
        EXPECT_EQ(fifo_in, (std::vector<uint32_t>{0x01010101u, 0x02020202u, 0x03030303u}));
    }
}
