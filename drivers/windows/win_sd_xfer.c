/*
 * Runs single- and multiple-block transfers of 512-byte sectors. Each transfer stops the data
 * path, clears old interrupts, checks the card's state and records the buffer in ext->transfer. It
 * then arms the controller and sends the data command, arming reads before the command and writes
 * after it. It waits on sd_event until the interrupt work marks the transfer done. Afterwards the
 * FIFO interrupt goes off, win_sd_send_stop ends a multiple transfer, and the FIFOs are flushed.
 */
#include "win_sd_master.h"

#include "tvrl_sdm_regs.h"

#define WIN_SD_DATA_TIMEOUT 6560000
/* Limit on count for the multiple-block calls: 127 blocks of 512 bytes is 65024 bytes. */
#define WIN_SD_MAX_BLOCKS 127
#define WIN_SD_SECOND (-10000000LL)

#define WIN_STATUS_NO_MEDIA ((NTSTATUS)0xC0000013L)
#define WIN_STATUS_BAD_STATE ((NTSTATUS)0xC0000184L)
#define WIN_STATUS_NOT_READY ((NTSTATUS)0xC00000A3L)
#define WIN_STATUS_TIMEOUT ((NTSTATUS)0xC00000B5L)
#define WIN_STATUS_DATA_ERROR ((NTSTATUS)0xC000009CL)

struct win_sd_phase {
	UCHAR index; /* the data command */
	BOOLEAN to_card;
	BOOLEAN multiple;
};

static BOOLEAN win_sd_stop_data(struct win_fdo_extension *ext)
{
	win_sd_write(ext, SDM_REG_DATA_CONTROL, SDM_DATA_STOP);
	/* TRUE once the busy bit clears within WIN_SD_FLUSH_POLLS pauses of 1 ms, about 1 s. */
	return !win_sd_wait(ext, SDM_REG_STATUS, SDM_ST_DATA_BUSY, 0,
			    WIN_SD_FLUSH_POLLS);
}

static NTSTATUS win_sd_start_phase(struct win_fdo_extension *ext, PUCHAR buffer,
				   ULONG length)
{
	if (!ext->card_present)
		return WIN_STATUS_NO_MEDIA;
	win_sd_stop_data(ext);
	/* The data end is outside the 0x7FF group: left set, an old one would
	 * end the next data phase at once. */
	win_sd_write(ext, SDM_REG_INT_CLEAR,
		     SDM_INT_CLEAR_ALL | SDM_ST_DATA_END);
	/* The card must reach the transfer state (up to 5 s) before the record below is touched;
	   otherwise the request fails with the old record unchanged. */
	if (win_sd_check_status(ext))
		return WIN_STATUS_BAD_STATE;
	/* The FIFO interrupt work copies between this buffer and the FIFO, advancing position by 256
	   or 512 bytes per burst until it reaches length. */
	ext->transfer.buffer = buffer;
	ext->transfer.length = length;
	ext->transfer.position = 0;
	ext->transfer.done = 0;
	ext->transfer.error = 0;
	return STATUS_SUCCESS;
}

static void win_sd_program_data(struct win_fdo_extension *ext, ULONG length,
				ULONG control)
{
	win_sd_write(ext, SDM_REG_DATA_TIMEOUT, WIN_SD_DATA_TIMEOUT);
	win_sd_write(ext, SDM_REG_DATA_LENGTH, length);
	win_sd_write(ext, SDM_REG_DATA_CONTROL, control);
}

/* Waits of seconds each until done; one that times out ends the phase. */
static NTSTATUS win_sd_wait_data(struct win_fdo_extension *ext, ULONG seconds)
{
	LARGE_INTEGER wait;

	/* A negative value is a relative wait: seconds 3 gives -30000000, that is 3 s. */
	wait.QuadPart = WIN_SD_SECOND * seconds;
	/* done is set by the interrupt work on data end, data error or card removal. */
	while (!ext->transfer.done) {
		/* done is checked again after a time-out, since the interrupt work may have finished the
		   transfer just as the wait expired. */
		if (KeWaitForSingleObject(&ext->sd_event, Executive, KernelMode,
					  FALSE, &wait) == STATUS_TIMEOUT &&
		    !ext->transfer.done) {
			ext->transfer.done = 1;
			ext->transfer.error = 1;
			return WIN_STATUS_TIMEOUT;
		}
	}
	return ext->transfer.error ? WIN_STATUS_DATA_ERROR : STATUS_SUCCESS;
}

static NTSTATUS win_sd_transfer(struct win_fdo_extension *ext, PUCHAR buffer,
				ULONG sector, ULONG count,
				const struct win_sd_phase *p)
{
	/* The length in bytes: count 8 gives 4096. */
	NTSTATUS status = win_sd_start_phase(ext, buffer, count * 512);

	if (!NT_SUCCESS(status))
		return status;
	/* Reads program the data path and the receive interrupt before the command; writes do so only
	   once the command has gone out. */
	if (!p->to_card) {
		win_sd_program_data(ext, count * 512, SDM_DATA_READ_BLOCKS);
		win_sd_rx_enable(ext);
	}
	if (win_sd_send_data_cmd(ext, p->index, sector, count)) {
		if (!p->to_card)
			win_sd_rx_disable(ext);
		win_sd_stop_data(ext);
		return WIN_STATUS_NOT_READY;
	}
	if (p->to_card) {
		win_sd_program_data(ext, count * 512, SDM_DATA_WRITE_BLOCKS);
		win_sd_tx_enable(ext);
	}
	/* A multiple transfer allows one second per block for each wait (8 blocks, 8 s); a single
	   block allows 1 s. */
	status = win_sd_wait_data(ext, p->multiple ? count : 1);
	if (p->to_card)
		win_sd_tx_disable(ext);
	else
		win_sd_rx_disable(ext);
	/* The stop command is sent even when the data phase failed. */
	if (p->multiple)
		win_sd_send_stop(ext);
	if (!NT_SUCCESS(status))
		win_sd_stop_data(ext);
	win_sd_flush_fifos(ext);
	return status;
}

NTSTATUS win_sd_read_block(struct win_fdo_extension *ext, PUCHAR buffer,
			   ULONG sector)
{
	static const struct win_sd_phase read = {SD_CMD_READ_SINGLE_BLOCK,
						 FALSE, FALSE};

	if (!buffer)
		return STATUS_UNSUCCESSFUL;
	return win_sd_transfer(ext, buffer, sector, 1, &read);
}

NTSTATUS win_sd_write_block(struct win_fdo_extension *ext, PUCHAR buffer,
			    ULONG sector)
{
	static const struct win_sd_phase write = {SD_CMD_WRITE_BLOCK, TRUE,
						  FALSE};

	if (!buffer)
		return STATUS_UNSUCCESSFUL;
	return win_sd_transfer(ext, buffer, sector, 1, &write);
}

static NTSTATUS win_sd_multiple(struct win_fdo_extension *ext, PUCHAR buffer,
				ULONG sector, ULONG count,
				const struct win_sd_phase *p)
{
	/* A count over 127 is refused, and a count of 0 succeeds without touching the card. */
	if (!buffer || count > WIN_SD_MAX_BLOCKS)
		return STATUS_UNSUCCESSFUL;
	if (!count)
		return STATUS_SUCCESS;
	return win_sd_transfer(ext, buffer, sector, count, p);
}

NTSTATUS win_sd_read_multiple_block(struct win_fdo_extension *ext,
				    PUCHAR buffer, ULONG sector, ULONG count)
{
	static const struct win_sd_phase read = {SD_CMD_READ_MULTIPLE_BLOCK,
						 FALSE, TRUE};

	return win_sd_multiple(ext, buffer, sector, count, &read);
}

NTSTATUS win_sd_write_multiple_block(struct win_fdo_extension *ext,
				     PUCHAR buffer, ULONG sector, ULONG count)
{
	static const struct win_sd_phase write = {SD_CMD_WRITE_MULTIPLE_BLOCK,
						  TRUE, TRUE};

	return win_sd_multiple(ext, buffer, sector, count, &write);
}
