/* The kernel interfaces of the Windows driver, as this machine's stand-in
 * provides them. */
#ifndef NTDDK_H
#define NTDDK_H

#include "wdm/wdm_io.h"
#include "wdm/wdm_ke.h"
#include "wdm/wdm_mdl.h"
#include "wdm/wdm_ntstatus.h"
#include "wdm/wdm_pnp_child.h"
#include "wdm/wdm_power.h"
#include "wdm/wdm_resources.h"
#include "wdm/wdm_rtl.h"
#include "wdm/wdm_types.h"

#endif
