#include "win_driver.h"

#include "tvrl_sdm_regs.h"

#define WIN_SD_CLOCK_IDLE 0x151

/* The SD master back to its identification settings and the card forgotten. */
static void win_forget_card(struct win_fdo_extension *ext)
{
	ULONG clock;

	win_sd_write(ext, SDM_REG_CONTROL,
		     win_sd_read(ext, SDM_REG_CONTROL) & ~(ULONG)SDM_CTL_MMC);
	clock = win_sd_read(ext, SDM_REG_CLOCK) & ~(ULONG)SDM_CLK_BUS4;
	win_sd_write(ext, SDM_REG_CLOCK, clock);
	clock &= ~(ULONG)SDM_CLK_DIVIDER_MASK;
	win_sd_write(ext, SDM_REG_CLOCK, clock | WIN_SD_CLOCK_IDLE);
	ext->card_present = FALSE;
	ext->card_detect_busy = FALSE;
	RtlZeroMemory(&ext->card, sizeof(ext->card));
	RtlZeroMemory(&ext->transfer, sizeof(ext->transfer));
	if (ext->child)
		IoInvalidateDeviceRelations(ext->pdo, BusRelations);
}

/* Configuring an inserted card and enumerating its disk come with the microSD
 * units; until then an inserted card stays unconfigured and no disk is
 * reported. */
void win_card_detect_thread(PVOID context)
{
	struct win_fdo_extension *ext = context;

	for (;;) {
		KeWaitForSingleObject(&ext->detect_event, Executive, KernelMode,
				      FALSE, NULL);
		if (ext->stop_threads)
			break;
		if (ext->pnp_state == WIN_PNP_STARTED) {
			ExAcquireFastMutex(&ext->mutex);
			if (!ext->card_present)
				win_forget_card(ext);
			ExReleaseFastMutex(&ext->mutex);
		}
		ext->card_detect_busy = FALSE;
	}
	ext->card_detect_busy = FALSE;
	PsTerminateSystemThread(STATUS_SUCCESS);
}
