// System threads: real threads whose objects are signalled when they end.
#include <atomic>
#include <csetjmp>
#include <pthread.h>

#include "wdm_internal.hpp"

struct _KTHREAD {
    DISPATCHER_HEADER Header;
    PKSTART_ROUTINE start;
    PVOID context;
    PDRIVER_OBJECT driver; // the creator's: what the thread allocates is that driver's
    bool handle_open;
    // setjmp in thread_main sets this. PsTerminateSystemThread jumps back here, so the thread ends
    // through thread_finished just like one whose start routine returned.
    std::jmp_buf exit_jump;
};

namespace {

// Null on every thread that PsCreateSystemThread did not start. on_system_thread and
// KeGetCurrentThread tell the two kinds of thread apart by it.
thread_local _KTHREAD* current_system_thread;
// Each host thread has its own object, so KeGetCurrentThread returns a distinct non-null pointer
// even on threads that are not system threads.
thread_local _KTHREAD host_thread_object;
POBJECT_TYPE thread_type_marker;
// Counts a thread from just before pthread_create until thread_finished. wdm_threads_running
// therefore includes a thread whose start routine has not begun yet.
std::atomic<unsigned> running_threads{0};

void free_thread(void* object) {
    delete static_cast<_KTHREAD*>(object);
}

// Marks the thread ended by setting SignalState to 1 under the dispatcher lock, so woken waiters
// see it. It then drops the thread's own reference, which frees the object if the handle is
// already closed.
void thread_finished(_KTHREAD* thread) {
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        wdm::bugcheck("a system thread ended above PASSIVE_LEVEL");
    --running_threads;
    {
        std::lock_guard<std::mutex> guard(wdm::dispatcher_lock());
        thread->Header.SignalState = 1;
        wdm::dispatcher_changed().notify_all();
    }
    ObDereferenceObject(thread);
}

void* thread_main(void* argument) {
    auto* thread = static_cast<_KTHREAD*>(argument);
    current_system_thread = thread;
    wdm::DriverScope scope(thread->driver);
    // setjmp returns 0 on the direct call and 1 when PsTerminateSystemThread jumps back. In both
    // cases control then reaches thread_finished.
    if (setjmp(thread->exit_jump) == 0)
        thread->start(thread->context);
    thread_finished(thread);
    return nullptr;
}

} // namespace

namespace wdm {

bool on_system_thread() {
    return current_system_thread != nullptr;
}

} // namespace wdm

extern "C" {

POBJECT_TYPE* PsThreadType = &thread_type_marker;

NTSTATUS PsCreateSystemThread(PHANDLE thread_handle, ULONG, POBJECT_ATTRIBUTES, HANDLE, PCLIENT_ID,
                              PKSTART_ROUTINE start, PVOID context) {
    wdm::require_irql_at_most(PASSIVE_LEVEL, "PsCreateSystemThread");
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_CREATE_THREAD, &status))
        return status;
    auto* thread = new _KTHREAD{};
    thread->Header.Type = wdm::header_thread;
    thread->start = start;
    thread->context = context;
    thread->driver = wdm::current_driver();
    thread->handle_open = true;
    wdm::object_register(thread, free_thread);
    ObReferenceObject(thread); // the handle's reference
    // Counted before the thread exists, so a thread that finishes quickly can never decrement
    // before this increment.
    ++running_threads;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // The thread is detached and never joined; its end is observed only through the object's
    // signal state.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    const int failed = pthread_create(&id, &attributes, thread_main, thread);
    pthread_attr_destroy(&attributes);
    if (failed) {
        --running_threads;
        // With no thread running, nothing will call thread_finished. So this drops both the
        // reference it would have dropped and the handle's reference taken above.
        ObDereferenceObject(thread);
        ObDereferenceObject(thread);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *thread_handle = thread;
    return STATUS_SUCCESS;
}

void PsTerminateSystemThread(NTSTATUS) {
    if (!current_system_thread)
        wdm::bugcheck("PsTerminateSystemThread outside a system thread");
    // Unwinds to the setjmp in thread_main. The status argument is discarded.
    std::longjmp(current_system_thread->exit_jump, 1);
}

PKTHREAD KeGetCurrentThread(void) {
    // Host threads get their per-thread object, so callers always receive a pointer.
    return current_system_thread ? current_system_thread : &host_thread_object;
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK, POBJECT_TYPE, KPROCESSOR_MODE,
                                   PVOID* object, PVOID) {
    NTSTATUS status;
    if (wdm::fault_due(WDM_FAULT_REFERENCE, &status))
        return status;
    // A handle is the object pointer itself. object_known rejects pointers that were never
    // registered, and a closed handle fails even while the object still lives.
    auto* thread = static_cast<_KTHREAD*>(handle);
    if (!wdm::object_known(thread) || !thread->handle_open)
        return STATUS_INVALID_HANDLE;
    ObReferenceObject(thread);
    *object = thread;
    return STATUS_SUCCESS;
}

NTSTATUS ZwClose(HANDLE handle) {
    auto* thread = static_cast<_KTHREAD*>(handle);
    if (!wdm::object_known(thread) || !thread->handle_open)
        return STATUS_INVALID_HANDLE;
    // After this, ZwClose, ZwWaitForSingleObject and ObReferenceObjectByHandle on the handle
    // return STATUS_INVALID_HANDLE. The object itself lives on while the thread or other
    // references hold it.
    thread->handle_open = false;
    ObDereferenceObject(thread);
    return STATUS_SUCCESS;
}

NTSTATUS ZwWaitForSingleObject(HANDLE handle, BOOLEAN alertable, PLARGE_INTEGER timeout) {
    auto* thread = static_cast<_KTHREAD*>(handle);
    if (!wdm::object_known(thread) || !thread->handle_open)
        return STATUS_INVALID_HANDLE;
    // Waits on the thread's dispatcher header, which thread_finished signals.
    return KeWaitForSingleObject(thread, Executive, KernelMode, alertable, timeout);
}

unsigned wdm_threads_running(void) {
    return running_threads;
}

} // extern "C"
