/* Annotations of the kernel's C dialect. The address-space markers only
 * matter to the kernel's checker; here they vanish.
 */
#ifndef _LSIM_LINUX_COMPILER_H
#define _LSIM_LINUX_COMPILER_H

#define __iomem
#define __user
#define __force
#define __must_check __attribute__((warn_unused_result))
#define __packed __attribute__((packed))
#define __maybe_unused __attribute__((unused))
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#define barrier() __asm__ __volatile__("" : : : "memory")
#define READ_ONCE(x) (*(const volatile __typeof__(x) *)&(x))
#define WRITE_ONCE(x, val) (*(volatile __typeof__(x) *)&(x) = (val))

#endif
