/* What a PC needs to load the tvrl_tpm module over a card: the PCI
 * identifiers of the card the module binds to. The module's own init and exit
 * are reached through the kernel's module frame. */
#ifndef TVRL_TPM_H
#define TVRL_TPM_H

#define TVRL_PCI_VENDOR_ID 0x1F3A
#define TVRL_PCI_DEVICE_ID 0x0B0D

#endif
