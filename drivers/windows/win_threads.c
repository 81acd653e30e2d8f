#include "win_driver.h"

static void win_end_thread(struct win_fdo_extension *ext, PETHREAD *thread,
			   PKEVENT event)
{
	if (!*thread)
		return;
	ext->stop_threads = TRUE;
	KeSetEvent(event, IO_NO_INCREMENT, FALSE);
	KeWaitForSingleObject(*thread, Executive, KernelMode, FALSE, NULL);
	ObDereferenceObject(*thread);
	*thread = NULL;
}

/* Requests still waiting for the worker can no longer run: they are refused,
 * and so is every later one. */
void win_stop_threads(struct win_fdo_extension *ext)
{
	ext->stop_threads = TRUE;
	win_end_thread(ext, &ext->detect_thread, &ext->detect_event);
	win_end_thread(ext, &ext->worker_thread, &ext->worker_event);
	win_close_work(ext);
}
