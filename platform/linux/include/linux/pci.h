/* The PCI bus: devices with their resources and configuration space, drivers bound to them by
 * identifier, and the bridge that owns a device's bus. */
#ifndef LINUX_PCI_H
#define LINUX_PCI_H

#include <linux/device.h>
#include <linux/errno.h>
#include <linux/ioport.h>
#include <linux/types.h>

/* All ones, which fits the u32 fields of pci_device_id and marks a field that matches any value. */
#define PCI_ANY_ID (~0U)
/* A pci_dev has room for six resources, indexed by BAR number. */
#define DEVICE_COUNT_RESOURCE 6

/* Offsets in configuration space of the 16-bit vendor and device identifiers, for
   pci_read_config_word. */
#define PCI_VENDOR_ID 0x00
#define PCI_DEVICE_ID 0x02

/* Positive results of configuration-space accesses, as the BIOS interface has them. */
#define PCIBIOS_SUCCESSFUL 0x00
/* pcibios_err_to_errno turns each of these codes into a negative errno. */
#define PCIBIOS_FUNC_NOT_SUPPORTED 0x81
#define PCIBIOS_BAD_VENDOR_ID 0x83
#define PCIBIOS_DEVICE_NOT_FOUND 0x86
#define PCIBIOS_BAD_REGISTER_NUMBER 0x87
#define PCIBIOS_SET_FAILED 0x88
#define PCIBIOS_BUFFER_TOO_SMALL 0x89

/* 64 is handled on its own because shifting 1ULL by 64 is undefined in C; DMA_BIT_MASK(32) is
   0xFFFFFFFF. */
#define DMA_BIT_MASK(n) (((n) == 64) ? ~0ULL : ((1ULL << (n)) - 1))

typedef int pci_power_t;
typedef struct pm_message {
    int event;
} pm_message_t;

struct pci_dev;

/* A device's bus field leads here, and self leads on to the bridge in front of that bus. */
struct pci_bus {
    struct pci_dev* self; /* the bridge in front of the bus; NULL for a root bus */
};

/* The struct device is embedded rather than pointed to, so container_of(d, struct pci_dev, dev)
   gets back from a struct device pointer to its pci_dev. */
struct pci_dev {
    struct pci_bus* bus;
    unsigned short vendor;
    unsigned short device;
    unsigned int irq;
    struct resource resource[DEVICE_COUNT_RESOURCE];
    struct device dev;
};

/* All identifier fields are u32, so PCI_ANY_ID fits each of them. */
struct pci_device_id {
    u32 vendor, device;
    u32 subvendor, subdevice;
    u32 class_id, class_mask;
    unsigned long driver_data;
};

/* Designated initializers for the fields of an id entry; the class fields and driver_data it
   leaves out start as zero. */
#define PCI_DEVICE(vend, dev)                                                                      \
    .vendor = (vend), .device = (dev), .subvendor = PCI_ANY_ID, .subdevice = PCI_ANY_ID

/* probe receives the id table entry that matched the device; remove, suspend and resume take the
   device alone. */
struct pci_driver {
    const char* name;
    const struct pci_device_id* id_table;
    int (*probe)(struct pci_dev* dev, const struct pci_device_id* id);
    void (*remove)(struct pci_dev* dev);
    int (*suspend)(struct pci_dev* dev, pm_message_t state);
    int (*resume)(struct pci_dev* dev);
};

#define pci_resource_start(dev, bar) ((dev)->resource[(bar)].start)
#define pci_resource_end(dev, bar) ((dev)->resource[(bar)].end)
#define pci_resource_flags(dev, bar) ((dev)->resource[(bar)].flags)
/* A BAR whose end is 0 counts as unused and has length 0; otherwise start 0xE000 and end 0xE01F
   give 0xE01F - 0xE000 + 1 = 32. */
#define pci_resource_len(dev, bar)                                                                 \
    ((pci_resource_end((dev), (bar)) == 0)                                                         \
         ? 0                                                                                       \
         : (pci_resource_end((dev), (bar)) - pci_resource_start((dev), (bar)) + 1))

#ifdef __cplusplus
extern "C" {
#endif

int pci_register_driver(struct pci_driver* drv);
void pci_unregister_driver(struct pci_driver* drv);
int pci_enable_device(struct pci_dev* dev);
void pci_disable_device(struct pci_dev* dev);
void pci_set_master(struct pci_dev* dev);
int pci_set_dma_mask(struct pci_dev* dev, u64 mask);
int pci_set_consistent_dma_mask(struct pci_dev* dev, u64 mask);

/* The header comment gives these positive results as the BIOS interface has them;
   pcibios_err_to_errno turns them into errno values. */
int pci_read_config_word(const struct pci_dev* dev, int where, u16* val);
int pci_read_config_dword(const struct pci_dev* dev, int where, u32* val);
int pci_write_config_dword(const struct pci_dev* dev, int where, u32 val);

#ifdef __cplusplus
}
#endif

/* Zero and negative values pass through as they are. A positive code not in the list, such as
   0x84, falls out of the switch and becomes -ERANGE. */
static inline int pcibios_err_to_errno(int err) {
    if (err <= PCIBIOS_SUCCESSFUL)
        return err; /* already a negative errno, or success */
    switch (err) {
    case PCIBIOS_FUNC_NOT_SUPPORTED:
        return -ENOENT;
    case PCIBIOS_BAD_VENDOR_ID:
        return -ENOTTY;
    case PCIBIOS_DEVICE_NOT_FOUND:
        return -ENODEV;
    case PCIBIOS_BAD_REGISTER_NUMBER:
        return -EFAULT;
    case PCIBIOS_SET_FAILED:
        return -EIO;
    case PCIBIOS_BUFFER_TOO_SMALL:
        return -ENOSPC;
    }
    return -ERANGE;
}

/* Expands to nothing; the id table is only read through the driver's id_table field. */
#define MODULE_DEVICE_TABLE(type, name)

#endif
