#include "win_driver.h"

/* The port bases found at start are port numbers; port I/O takes them as
 * addresses. */

USHORT win_ctrl_read(struct win_fdo_extension *ext, USHORT offset)
{
	return READ_PORT_USHORT((PUSHORT)(ext->ctrl_base + offset));
}

void win_ctrl_write(struct win_fdo_extension *ext, USHORT offset, USHORT value)
{
	WRITE_PORT_USHORT((PUSHORT)(ext->ctrl_base + offset), value);
}

ULONG win_sd_read(struct win_fdo_extension *ext, USHORT offset)
{
	return READ_PORT_ULONG((PULONG)(ext->sd_base + offset));
}

void win_sd_write(struct win_fdo_extension *ext, USHORT offset, ULONG value)
{
	WRITE_PORT_ULONG((PULONG)(ext->sd_base + offset), value);
}
