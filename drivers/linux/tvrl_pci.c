// SPDX-License-Identifier: GPL-2.0
/*
 * PCI binding of the card: probe proves registers, interrupt line and command
 * channel before the user interfaces appear; every failure undoes what probe
 * had taken.
 */
#include <linux/errno.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/ioport.h>
#include <linux/pci.h>
#include <linux/printk.h>
#include <linux/sched.h>
#include <linux/wait.h>

#include "tvrl_blkdev.h"
#include "tvrl_chrdev.h"
#include "tvrl_lpc_func.h"
#include "tvrl_main.h"
#include "tvrl_pci.h"
#include "tvrl_proc_itf.h"
#include "tvrl_regs.h"
#include "tvrl_sd_master.h"

#define TVRL_NAME "tvrl_tpm"

#define PEX811X_VENDOR_ID 0x10B5
#define PEX8111_DEVICE_ID 0x8111
#define PEX8112_DEVICE_ID 0x8112
#define PEX811X_DEVSPECCTL 0x48
#define PEX811X_BLIND_PREFETCH 0x1
#define PEX811X_PREFETCH_REG 0x100C
#define PEX811X_PREFETCH_CLEAR 0xC7FFFFFF
#define PEX811X_PREFETCH_SET 0x20000000

// Each flag is set only after its region request succeeded, so tvrl_release_resources frees
// exactly what was claimed, wherever probe stopped.
static bool tvrl_io_claimed, tvrl_sd_claimed, tvrl_mem_claimed;

// Run at the start of each probe, so nothing from an earlier failed or removed card remains:
// register access goes back to ports, and bases, lengths, mapping and the loopback flag are
// cleared.
static void tvrl_reset_state(void)
{
	tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
	tvrl_io_base = tvrl_io_len = 0;
	tvrl_sd_base = tvrl_sd_len = 0;
	tvrl_mem_base = tvrl_mem_len = 0;
	tvrl_mem_mapped = NULL;
	lb_irq_served = 0;
}

// Releases each region whose flag is set and unmaps the window if mapped, then returns to port
// accessors so no later register access goes through a dropped mapping, and disables the device.
static void tvrl_release_resources(struct pci_dev *pdev)
{
	if (tvrl_sd_claimed)
		release_region(tvrl_sd_base, tvrl_sd_len);
	if (tvrl_io_claimed)
		release_region(tvrl_io_base, tvrl_io_len);
	if (tvrl_mem_claimed)
		release_mem_region(tvrl_mem_base, tvrl_mem_len);
	if (tvrl_mem_mapped)
		iounmap(tvrl_mem_mapped);
	tvrl_sd_claimed = tvrl_io_claimed = tvrl_mem_claimed = false;
	tvrl_mem_mapped = NULL;
	tvrl_fpga_select_accessors(&tvrl_fpga_io_accessors);
	pci_disable_device(pdev);
}

// The BAR must be an I/O-port BAR, requested whole under the driver name: -ENODEV when it is not
// ports, -EBUSY when the region is taken. *claimed is set only on success.
static int tvrl_claim_ports(struct pci_dev *pdev, int bar, const char *what,
			    unsigned long *base, unsigned long *len,
			    bool *claimed)
{
	if (!(pci_resource_flags(pdev, bar) & IORESOURCE_IO)) {
		pr_err("tvrl_tpm: can't find device IO resources (BAR%d).\n",
		       bar);
		return -ENODEV;
	}
	*base = pci_resource_start(pdev, bar);
	*len = pci_resource_len(pdev, bar);
	if (!request_region(*base, *len, TVRL_NAME)) {
		pr_err("tvrl_tpm: request_region failed for %s I/O region "
		       "(BAR%d=0x%04lX,0x%04lX).\n",
		       what, bar, *base, *len);
		return -EBUSY;
	}
	*claimed = true;
	return 0;
}

// The window is optional: a BAR2 that is not memory, or starts at 0, gives 0 with nothing claimed
// and tvrl_mem_mapped NULL, so registers stay on ports. If the mapping fails, the region is
// already flagged, so the caller's release frees it.
static int tvrl_claim_window(struct pci_dev *pdev)
{
	if (!(pci_resource_flags(pdev, 2) & IORESOURCE_MEM)) {
		pr_notice("tvrl_tpm: Can't find device MEM resources (BAR2). "
			  "Using legacy I/O interface.\n");
		return 0;
	}
	if (!pci_resource_start(pdev, 2))
		return 0;
	tvrl_mem_base = pci_resource_start(pdev, 2);
	tvrl_mem_len = pci_resource_len(pdev, 2);
	if (!request_mem_region(tvrl_mem_base, tvrl_mem_len, TVRL_NAME)) {
		pr_err("tvrl_tpm: request_region failed for device I/O region "
		       "(BAR2=0x%04lX,0x%04lX).\n",
		       tvrl_mem_base, tvrl_mem_len);
		return -EBUSY;
	}
	tvrl_mem_claimed = true;
	tvrl_mem_mapped = ioremap_nocache(tvrl_mem_base, tvrl_mem_len);
	if (!tvrl_mem_mapped) {
		pr_err("tvrl_tpm: ioremap_nocache failed for MEM region "
		       "(BAR2=0x%08lX,0x%08lX).\n",
		       tvrl_mem_base, tvrl_mem_len);
		return -EBUSY;
	}
	return 0;
}

// Claims BAR0, then BAR1, then the window, stopping at the first failure and leaving the claims
// made so far to the caller's tvrl_release_resources; the interrupt line is recorded only once all
// succeed.
static int tvrl_claim_resources(struct pci_dev *pdev)
{
	int ret;

	ret = tvrl_claim_ports(pdev, 0, "main", &tvrl_io_base, &tvrl_io_len,
			       &tvrl_io_claimed);
	if (!ret)
		ret = tvrl_claim_ports(pdev, 1, "SD-master", &tvrl_sd_base,
				       &tvrl_sd_len, &tvrl_sd_claimed);
	if (!ret)
		ret = tvrl_claim_window(pdev);
	if (ret)
		return ret;
	tvrl_int_line = pdev->irq;
	if (tvrl_mem_mapped)
		pr_notice("tvrl_tpm: using I/O at (0x%04lX, 0x%04lX), MEM at "
			  "0x%08lX, IRQ %u.\n",
			  tvrl_io_base, tvrl_sd_base, tvrl_mem_base,
			  tvrl_int_line);
	else
		pr_notice(
			"tvrl_tpm: using I/O at (0x%04lX, 0x%04lX), IRQ %u.\n",
			tvrl_io_base, tvrl_sd_base, tvrl_int_line);
	return 0;
}

// Writes each of the two patterns to the loopback register and reads it back; a mismatch gives
// -EIO. It runs through the current accessors, so tvrl_check_registers calls it once on ports and
// again on the window.
static int tvrl_loopback_test(void)
{
	static const u16 patterns[] = {0xDEAD, 0xBEEF};
	int i;

	for (i = 0; i < 2; i++) {
		u16 read;

		tvrl_pci_ctrl_write(FPGA_REG_LOOPBACK, patterns[i]);
		read = tvrl_pci_ctrl_read(FPGA_REG_LOOPBACK);
		if (read != patterns[i]) {
			pr_err("tvrl_tpm: loopback I/O #%d "
			       "error(W:0x%04X,R:0x%04X).\n",
			       i + 1, patterns[i], read);
			return -EIO;
		}
	}
	return 0;
}

/* Registers, FPGA revision and, on revisions that have it, the memory window.
 */
static int tvrl_check_registers(struct pci_dev *pdev)
{
	u16 revision;
	int ret = tvrl_loopback_test();

	if (ret)
		return ret;
	revision = tvrl_pci_ctrl_read(FPGA_REG_REVISION);
	if (revision < FPGA_REV_MIN) {
		pr_err("tvrl_tpm: unsupported FPGA revision (0x%04X).\n",
		       revision);
		return -ENODEV;
	}
	// Ports suffice below FPGA_REV_MEM_WINDOW or without a mapping. Otherwise the window accessors
	// take over and must pass the loopback test too; on failure they stay selected until
	// tvrl_release_resources returns to ports.
	if (revision < FPGA_REV_MEM_WINDOW || !tvrl_mem_mapped)
		return 0;
	tvrl_fpga_select_accessors(&tvrl_fpga_mem_accessors);
	ret = tvrl_loopback_test();
	if (ret)
		return ret;
	return enable_pex811x_blind_prefetch(pdev);
}

// A PCI BIOS error code is converted to a negative errno, logged and returned; 0 leaves the word
// in *id.
static int pex811x_read_id(struct pci_dev *bridge, int where, const char *what,
			   u16 *id)
{
	int err = pci_read_config_word(bridge, where, id);

	if (err) {
		err = pcibios_err_to_errno(err);
		pr_err("tvrl_tpm: Failed to read %s from bridge device "
		       "configuration space (%d).\n",
		       what, err);
	}
	return err;
}

// Maps bridge BAR0 only for this change and drops the mapping on every path once it exists.
// Failures are only logged and nothing is returned, so probe continues without prefetch.
static void pex811x_set_blind_prefetch(struct pci_dev *bridge,
				       unsigned long base, unsigned long len)
{
	void __iomem *window = ioremap_nocache(base, len);
	u32 ctl, reg;
	int err;

	if (!window) {
		pr_err("tvrl_tpm: ioremap_nocache failed for PEX811x MEM "
		       "region (BAR0=0x%08lX,0x%08lX).\n",
		       base, len);
		return;
	}
	err = pci_read_config_dword(bridge, PEX811X_DEVSPECCTL, &ctl);
	if (err) {
		pr_err("tvrl_tpm: Failed to read DEVSPECCTL from bridge device "
		       "configuration space (%d).\n",
		       pcibios_err_to_errno(err));
		goto out;
	}
	err = pci_write_config_dword(bridge, PEX811X_DEVSPECCTL,
				     ctl | PEX811X_BLIND_PREFETCH);
	if (err) {
		pr_err("tvrl_tpm: Failed to write DEVSPECCTL from bridge "
		       "device configuration space (%d).\n",
		       pcibios_err_to_errno(err));
		goto out;
	}
	reg = ioread32(window + PEX811X_PREFETCH_REG);
	// Clears bits 27 to 29 and sets bit 29: 0xFFFFFFFF becomes 0xC7FFFFFF, then 0xE7FFFFFF.
	reg = (reg & PEX811X_PREFETCH_CLEAR) | PEX811X_PREFETCH_SET;
	iowrite32(reg, window + PEX811X_PREFETCH_REG);
	pr_info("tvrl_tpm: PCI blind prefetch enabled for PEX811x at "
		"0x%08lX.\n",
		base);
out:
	iounmap(window);
}

// Acts only when the upstream bridge of the card's bus has the PEX811x vendor ID and a PEX8111 or
// PEX8112 device ID. Only a failed ID read returns an error, which fails probe; no bridge, another
// bridge or an unusable BAR0 return 0.
int enable_pex811x_blind_prefetch(struct pci_dev *pdev)
{
	struct pci_dev *bridge = pdev->bus ? pdev->bus->self : NULL;
	unsigned long base, len;
	u16 vendor, device;
	int err;

	if (!bridge) {
		pr_notice("tvrl_tpm: NULL bridge device pointer supplied to "
			  "enable_pex811x_blind_prefetch().\n");
		return 0;
	}
	err = pex811x_read_id(bridge, PCI_VENDOR_ID, "VID", &vendor);
	if (!err)
		err = pex811x_read_id(bridge, PCI_DEVICE_ID, "DID", &device);
	if (err)
		return err;
	if (vendor != PEX811X_VENDOR_ID ||
	    (device != PEX8111_DEVICE_ID && device != PEX8112_DEVICE_ID))
		return 0;
	if (!(pci_resource_flags(bridge, 0) & IORESOURCE_MEM)) {
		pr_notice("tvrl_tpm: Wrong PCIe bridge BAR0 type. Blind "
			  "prefetch couldn't be enabled.\n");
		return 0;
	}
	base = pci_resource_start(bridge, 0);
	len = pci_resource_len(bridge, 0);
	if (!base || !len) {
		pr_notice("tvrl_tpm: Wrong PCIe bridge BAR0 value. Blind "
			  "prefetch couldn't be enabled.\n");
		return 0;
	}
	pex811x_set_blind_prefetch(bridge, base, len);
	return 0;
}

irqreturn_t tvrl_irq_handler(int irq, void *dev_id)
{
	// Only sources both raised and unmasked count.
	u16 pending = tvrl_pci_ctrl_read(FPGA_REG_STATUS) &
		      tvrl_pci_ctrl_read(FPGA_REG_IRQ_MASK);

	if (pending & (FPGA_ST_SD_IRQ | FPGA_ST_DMA_IRQ))
		tvrl_sd_master_irq_handler(pending);
	if (pending & FPGA_ST_LOOPBACK_IRQ) {
		tvrl_pci_ctrl_write(FPGA_REG_STATUS, FPGA_CTL_LOOPBACK_ACK);
		lb_irq_served = 1;
		wake_up_interruptible(&lb_irq_completion);
	}
	// IRQ_NONE when none of the card's sources is pending, so the kernel can treat the interrupt
	// as another device's on the shared line.
	if (pending & (FPGA_ST_SD_IRQ | FPGA_ST_DMA_IRQ | FPGA_ST_LOOPBACK_IRQ))
		return IRQ_HANDLED;
	return IRQ_NONE;
}

// Masks every card source before freeing, so the card raises nothing on a line with no handler;
// the cookie must be the &tvrl_int_line passed to request_irq.
static void tvrl_stop_interrupts(void)
{
	tvrl_pci_ctrl_write(FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
	free_irq(tvrl_int_line, &tvrl_int_line);
}

// Unmasks only the loopback test source and triggers it, then yields once. If the handler has not
// yet run, waits up to HZ jiffies (one second); a time-out or a signal both give -EIO.
static int tvrl_loopback_irq_test(void)
{
	tvrl_pci_ctrl_write(FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_LOOPBACK_TEST);
	tvrl_pci_ctrl_write(FPGA_REG_STATUS, FPGA_CTL_LOOPBACK_IRQ);
	schedule();
	if (lb_irq_served)
		return 0;
	if (wait_event_interruptible_timeout(lb_irq_completion, lb_irq_served,
					     HZ) > 0)
		return 0;
	pr_err("tvrl_tpm: loopback interrupt timeout.\n");
	return -EIO;
}

// procfs entry first, then the character device; if the latter fails the entry is removed again,
// so both appear or neither.
static int tvrl_offer_interfaces(struct pci_dev *pdev)
{
	int ret = tvrl_register_procfs_entry();

	if (ret)
		return ret;
	ret = tvrl_register_chrdev(&pdev->dev);
	if (ret)
		tvrl_unregister_procfs_entry();
	return ret;
}

/* From the interrupt line on: the line, the channel and the user interfaces. */
static int tvrl_start_service(struct pci_dev *pdev)
{
	int ret;

	// Masked before request_irq so that the shared handler finds no card source pending until the
	// test unmasks one.
	tvrl_pci_ctrl_write(FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_NONE);
	ret = request_irq(tvrl_int_line, tvrl_irq_handler, IRQF_SHARED,
			  TVRL_NAME, &tvrl_int_line);
	if (ret) {
		pr_err("tvrl_tpm: can't get assigned irq %u.\n", tvrl_int_line);
		return ret;
	}
	ret = tvrl_loopback_irq_test();
	// The command channel is tried only once interrupts are proven; any nonzero result becomes
	// -ENODEV.
	if (!ret && tvrl_lpc_test_command_route())
		ret = -ENODEV;
	if (!ret)
		ret = tvrl_offer_interfaces(pdev);
	if (ret) {
		tvrl_stop_interrupts();
		return ret;
	}
	// The card-change callback and the full Linux mask come last, once the interfaces exist.
	tvrl_sd_master_dev.card_change_cb = tvrl_revalidate_blkdev;
	tvrl_pci_ctrl_write(FPGA_REG_IRQ_MASK, FPGA_IRQ_MASK_LINUX);
	return 0;
}

// Refuses a second card, then enables, claims, checks registers, starts the SD master and the
// service in turn. Any failure releases the resources and leaves tvrl_dev_found false, so a later
// probe can try again.
static int tvrl_pci_probe(struct pci_dev *pdev, const struct pci_device_id *id)
{
	int ret;

	if (tvrl_dev_found) {
		pr_err("tvrl_tpm: probe failed - only one device supported by "
		       "driver.\n");
		return -EBUSY;
	}
	tvrl_reset_state();
	ret = pci_enable_device(pdev);
	if (ret)
		return ret;
	ret = tvrl_claim_resources(pdev);
	if (!ret)
		ret = tvrl_check_registers(pdev);
	if (!ret && tvrl_sd_controller_init(pdev)) {
		pr_err("tvrl_tpm: SD-master initialization failure.\n");
		ret = -ENODEV;
	}
	if (!ret)
		ret = tvrl_start_service(pdev);
	if (ret) {
		tvrl_release_resources(pdev);
		return ret;
	}
	tvrl_dev_found = true;
	return 0;
}

// Interfaces and block device go before interrupts, and interrupts before the resources they use.
static void tvrl_pci_remove(struct pci_dev *pdev)
{
	/* First, so that files still open and other modules are refused from
	 * now on. */
	tvrl_dev_found = false;
	tvrl_unregister_chrdev();
	tvrl_unregister_procfs_entry();
	tvrl_blkdev_cleanup();
	tvrl_stop_interrupts();
	tvrl_release_resources(pdev);
}

// Every suspend request is refused.
static int tvrl_pci_suspend(struct pci_dev *pdev, pm_message_t state)
{
	return -EPERM;
}

// The zero entry ends the table.
static const struct pci_device_id tvrl_pci_ids[] = {
	{PCI_DEVICE(TVRL_PCI_VENDOR_ID, TVRL_PCI_DEVICE_ID)},
	{0},
};
MODULE_DEVICE_TABLE(pci, tvrl_pci_ids);

static struct pci_driver tvrl_pci_driver = {
	.name = "tavrel_tpm",
	.id_table = tvrl_pci_ids,
	.probe = tvrl_pci_probe,
	.remove = tvrl_pci_remove,
	.suspend = tvrl_pci_suspend,
};

int tvrl_pci_init(void)
{
	return pci_register_driver(&tvrl_pci_driver);
}

void tvrl_pci_exit(void)
{
	pci_unregister_driver(&tvrl_pci_driver);
}
