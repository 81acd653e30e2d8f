/* The simulated PC's PCI bus as a test builds it: the card's function with its BARs and
 * interrupt line, optionally behind a PCIe-to-PCI bridge with its own configuration space and
 * BAR0 window. Register accesses of the BARs reach the card model; its interrupt line reaches
 * the handlers requested on the function's interrupt number. */
#ifndef LSIM_PCI_HOST_H
#define LSIM_PCI_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct card;
struct pci_dev;

enum lsim_bar_kind { LSIM_BAR_NONE, LSIM_BAR_IO, LSIM_BAR_MEM };

struct lsim_bar {
    enum lsim_bar_kind kind;
    uint64_t start;
    uint64_t len;
};

struct lsim_pci_card_config {
    uint16_t vendor;
    uint16_t device;
    struct lsim_bar bar[3];
    unsigned int irq;
    int with_bridge;
    uint16_t bridge_vendor;
    uint16_t bridge_device;
    struct lsim_bar bridge_bar0;
};

/* BAR0 and BAR1 ports, a BAR2 window, a high interrupt number and a PEX8112 bridge. */
void lsim_pci_default_config(struct lsim_pci_card_config* cfg, uint16_t vendor, uint16_t device);
/* Plugs the card in (before or after a driver registered: a registered driver probes it). */
struct pci_dev* lsim_pci_add_card(struct card* card, const struct lsim_pci_card_config* cfg);
/* Unplugs every device; drivers must have been unregistered. */
void lsim_pci_remove_all(void);

/* Calls the bound driver's suspend; -ENODEV when no driver is bound. */
int lsim_pci_suspend(struct pci_dev* dev);
/* What the last probe of dev returned; -ENODEV when no driver probed it. */
int lsim_pci_probe_result(const struct pci_dev* dev);
int lsim_pci_is_bound(const struct pci_dev* dev);
int lsim_pci_is_enabled(const struct pci_dev* dev);
int lsim_pci_is_master(const struct pci_dev* dev);

/* The next configuration read (or write) at where, of any device, fails with pcibios_err. */
void lsim_pci_fail_config_read(int where, int pcibios_err);
void lsim_pci_fail_config_write(int where, int pcibios_err);
/* The bridge's configuration dword at where, and its BAR0 window's 32-bit registers. */
uint32_t lsim_pci_bridge_config(int where);
uint32_t lsim_pci_bridge_window_read(uint32_t offset);
void lsim_pci_bridge_window_write(uint32_t offset, uint32_t value);

/* Port and memory ranges claimed now. */
int lsim_ioport_claims(void);
int lsim_iomem_claims(void);

#ifdef __cplusplus
}
#endif

#endif
