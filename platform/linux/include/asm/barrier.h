/* Memory barriers. Register accesses of the stand-in reach the device in program order, so a
 * barrier only has to keep the compiler from moving memory accesses across it. */
#ifndef _LSIM_ASM_BARRIER_H
#define _LSIM_ASM_BARRIER_H

#define mb() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define rmb() __atomic_thread_fence(__ATOMIC_ACQUIRE)
#define wmb() __atomic_thread_fence(__ATOMIC_RELEASE)

#endif
