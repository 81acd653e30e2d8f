/* What tests add to the gateway: the resources the PnP manager hands out at
 * start, and the function's physical device object for PnP and power requests
 * of their own. */
#ifndef WDM_HOST_SIM_H
#define WDM_HOST_SIM_H

#include "wdm_pnp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* BAR0 ports (256), BAR1 ports (128) and a shared level-sensitive interrupt. */
struct wdm_pci_resources wdm_host_default_resources(void);
/* Used by the next wdm_host_start. */
void wdm_host_set_resources(const struct wdm_pci_resources *resources);
/* NULL while no driver is started. */
PDEVICE_OBJECT wdm_host_pdo(void);

#ifdef __cplusplus
}
#endif

#endif
