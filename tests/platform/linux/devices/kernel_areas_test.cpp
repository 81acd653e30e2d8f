// The kernel stand-in's own areas: ioctl encoding, user copies, wait queues, interrupt lines,
// PCI configuration space and regions, character devices, /proc with sequence files, module
// parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vclock.h"

extern "C" {
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/interrupt.h>
#include <linux/ioctl.h>
#include <linux/ioport.h>
#include <linux/pci.h>
#include <linux/proc_fs.h>
#include <linux/seq_file.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "lsim/irq_host.h"
#include "lsim/signal.h"
#include "lsim/sim_faults.h"
#include "lsim/vfs_host.h"
#include "lsim/wait_host.h"
}
#include "lsim/user_buffer.hpp"

namespace {

void await_blocked_task() {
    while (lsim_blocked_tasks() == 0)
        std::this_thread::yield();
}

// Worked example: _IOWR('T', 0, uint32_t) puts read|write (3) in bits 30–31 (0xC0000000), size 4
// in bits 16–29 (0x40000), 'T' = 0x54 in bits 8–15 and number 0 in bits 0–7, giving 0xC0045400.
// Decoding 0xC40B5403 gives size 0x40B = 1035 and number 3.
TEST(IoctlEncoding, PacksDirectionSizeTypeAndNumber) {
    EXPECT_EQ(_IOWR('T', 0, uint32_t), 0xC0045400u);
    EXPECT_EQ(_IOR('T', 1, char[146]), 0x80925401u);
    EXPECT_EQ(_IOW('T', 7, uint32_t), 0x40045407u);
    EXPECT_EQ(_IO('T', 2), 0x00005402u);
    EXPECT_EQ(_IOC_TYPE(0xC40B5403u), 'T');
    EXPECT_EQ(_IOC_NR(0xC40B5403u), 3u);
    EXPECT_EQ(_IOC_SIZE(0xC40B5403u), 1035u);
    EXPECT_EQ(_IOC_DIR(0xC40B5403u), _IOC_READ | _IOC_WRITE);
}

// access_ok holds only for ranges that lie wholly inside a live user buffer. at+8 with 9 bytes
// runs one byte past the 16, and the host-side data() pointer is not a user address.
TEST(UserCopies, OnlyBytesOfAUserBufferAreUserSpace) {
    lsim::UserBuffer user(16, 0x11);
    auto* at = static_cast<uint8_t*>(user.user());
    std::vector<uint8_t> kernel(16, 0x22);
    EXPECT_TRUE(access_ok(VERIFY_WRITE, at, 16));
    EXPECT_FALSE(access_ok(VERIFY_WRITE, at + 8, 9));
    EXPECT_FALSE(access_ok(VERIFY_READ, kernel.data(), 1));
    EXPECT_FALSE(access_ok(VERIFY_READ, user.data(), 1)) << "the process's view is not its address";
    EXPECT_EQ(lsim_user_view(at + 3), user.data() + 3);
    // One past the end has no host view.
    EXPECT_EQ(lsim_user_view(at + 16), nullptr);
    // A copy to a kernel address reports its one byte as not copied and leaves the target
    // untouched.
    EXPECT_EQ(copy_to_user(kernel.data(), "\x7f", 1), 1u);
    EXPECT_EQ(kernel[0], 0x22);
    EXPECT_EQ(copy_to_user(at, "\x7f", 1), 0u);
    EXPECT_EQ(user[0], 0x7F);
    uint8_t tmp[8] = {};
    // A source near the top of the address space copies nothing, so all 8 bytes are reported left.
    EXPECT_EQ(copy_from_user(tmp, reinterpret_cast<void*>(~0ul - 2), 8), 8u);
    // Once a user buffer is freed, its address no longer counts as user space.
    void* gone = lsim_user_alloc(4);
    lsim_user_free(gone);
    EXPECT_FALSE(access_ok(VERIFY_READ, gone, 1));
}

// A copy that meets a fault stops there and reports what it left; the kernel pads what
// copy_from_user could not fetch with zeros.
TEST(UserCopies, CopiesStopAtTheFirstFaultAndReportTheRest) {
    // from is the offset into the 16-byte buffer, n the requested length, and left the expected
    // count of bytes not copied.
    struct Case {
        size_t from;
        unsigned long n;
        unsigned long left;
    };
    // Worked case {10, 10, 4}: only bytes 10 to 15 exist, so 6 are copied and 4 left. Case {16, 3,
    // 3} starts at the end and copies nothing; a zero-length copy reports 0.
    const Case cases[] = {{4, 12, 0}, {4, 13, 1}, {10, 10, 4}, {16, 3, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        lsim::UserBuffer user(16);
        for (size_t i = 0; i < 16; ++i)
            user[i] = static_cast<uint8_t>(0xA0 + i);
        auto* at = static_cast<uint8_t*>(user.user()) + c.from;
        // One extra byte holds the sentinel 0xEE, to catch a write past n.
        std::vector<uint8_t> in(c.n + 1, 0xEE);
        EXPECT_EQ(copy_from_user(in.data(), at, c.n), c.left) << c.from << " " << c.n;
        const size_t copied = c.n - c.left;
        for (size_t i = 0; i < c.n; ++i)
            EXPECT_EQ(in[i], i < copied ? 0xA0 + c.from + i : 0) << i;
        EXPECT_EQ(in[c.n], 0xEE) << "nothing written past the copy";

        std::vector<uint8_t> out(c.n, 0x55);
        // Writing back meets the same end of the buffer, so it reports the same remainder and
        // changes only the bytes from from up to from + copied.
        EXPECT_EQ(copy_to_user(at, out.data(), c.n), c.left);
        for (size_t i = c.from; i < 16; ++i)
            EXPECT_EQ(user[i], i < c.from + copied ? 0x55 : 0xA0 + i) << i;
    }
}

// kmalloc fills with POISON_INUSE unless __GFP_ZERO is given; kzalloc zeroes under either flag.
// Each allocation is counted live until its kfree.
TEST(KernelHeap, MemoryIsPoisonedUnlessZeroingIsAsked) {
    struct Case {
        void* (*alloc)(size_t, gfp_t);
        gfp_t flags;
        uint8_t fill;
    };
    const Case cases[] = {
        {kmalloc, GFP_KERNEL, POISON_INUSE},
        {kmalloc, GFP_ATOMIC, POISON_INUSE},
        {kmalloc, GFP_KERNEL | __GFP_ZERO, 0},
        {kzalloc, GFP_KERNEL, 0},
        {kzalloc, GFP_ATOMIC, 0},
    };
    lsim_reset_faults();
    long live = lsim_live_allocs();
    for (const Case& c : cases) {
        auto* p = static_cast<uint8_t*>(c.alloc(64, c.flags));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 64), std::vector<uint8_t>(64, c.fill)) << c.flags;
        EXPECT_EQ(lsim_live_allocs(), live + 1);
        kfree(p);
    }
}

// With 2, only the second allocation after the call fails; the first and third succeed. The failed
// one is not counted live, so the count returns to its start after two frees.
TEST(KernelHeap, InjectedFailures) {
    lsim_reset_faults();
    long live = lsim_live_allocs();
    lsim_fail_alloc(2);
    void* first = kmalloc(8, GFP_KERNEL);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(kmalloc(8, GFP_KERNEL), nullptr);
    void* third = kmalloc(8, GFP_KERNEL);
    EXPECT_NE(third, nullptr);
    kfree(first);
    kfree(third);
    EXPECT_EQ(lsim_live_allocs(), live);
}

TEST(WaitQueues, TimedWaitRunsOnVirtualTime) {
    vclock_reset();
    DECLARE_WAIT_QUEUE_HEAD(wq);
    bool never = false;
    // A timeout of 250 jiffies takes about 1000 ms of virtual time when the condition stays false,
    // and the wait returns 0.
    long left = wait_event_interruptible_timeout(wq, never, 250);
    EXPECT_EQ(left, 0);
    EXPECT_GE(vclock_now_ns(), 1000 * VCLOCK_NS_PER_MS);
    EXPECT_LT(vclock_now_ns(), 1010 * VCLOCK_NS_PER_MS);
    bool ready = true;
    // An already-true condition returns the whole timeout without waiting.
    EXPECT_EQ(wait_event_interruptible_timeout(wq, ready, 250), 250);
}

TEST(WaitQueues, TimedWaitSeesAConditionThatAClockEventMakesTrue) {
    vclock_reset();
    DECLARE_WAIT_QUEUE_HEAD(wq);
    // Static, so that the captureless lambda can reach it and still convert to the plain function
    // pointer that vclock_schedule_ns takes.
    static bool done;
    done = false;
    vclock_schedule_ns(
        100 * VCLOCK_NS_PER_MS, [](void*) { done = true; }, nullptr);
    long left = wait_event_interruptible_timeout(wq, done, 250);
    // The clock event at 100 ms makes done true partway through; at the 4 ms per jiffy implied by
    // the test above, about 225 of 250 jiffies remain.
    EXPECT_GT(left, 200);
}

TEST(WaitQueues, UntimedWaitEndsOnWakeUpOrSignal) {
    static wait_queue_head_t wq;
    init_waitqueue_head(&wq);
    std::atomic<bool> flag{false};
    // Starts at 1, a value the wait never returns here, so the first check shows the waiter has
    // not finished.
    std::atomic<int> result{1};
    std::thread waiter([&] { result = wait_event_interruptible(wq, flag.load()); });
    await_blocked_task();
    EXPECT_EQ(result, 1);
    flag = true;
    wake_up_interruptible(&wq);
    waiter.join();
    EXPECT_EQ(result, 0);

    flag = false;
    std::atomic<task_struct*> task{nullptr};
    std::thread interrupted([&] {
        task = lsim_current();
        result = wait_event_interruptible(wq, flag.load());
    });
    await_blocked_task();
    // The main thread's task has no pending signal; only the waiting thread's task is marked.
    EXPECT_FALSE(signal_pending(lsim_current())) << "a signal belongs to one task";
    lsim_set_task_signal_pending(task, 1);
    interrupted.join();
    // A pending signal ends the wait with -ERESTARTSYS even though the condition is still false.
    EXPECT_EQ(result, -ERESTARTSYS);
}

int calls_a, calls_b;
irqreturn_t handler_a(int, void*) {
    ++calls_a;
    return IRQ_HANDLED;
}
// Returns IRQ_NONE yet is still counted, because a raised shared line calls every handler on it.
irqreturn_t handler_b(int, void*) {
    ++calls_b;
    return IRQ_NONE;
}

// Once a line is shared, a non-shared request is refused with -EBUSY, and a shared request with a
// null dev_id gets -EINVAL. free_irq picks a handler by its dev_id. When both handlers are freed,
// the line takes a non-shared handler again.
TEST(InterruptLines, SharingNeedsEveryHandlerToAgree) {
    int a, b;
    ASSERT_EQ(request_irq(700, handler_a, IRQF_SHARED, "a", &a), 0);
    EXPECT_EQ(request_irq(700, handler_b, 0, "b", &b), -EBUSY);
    EXPECT_EQ(request_irq(700, handler_b, IRQF_SHARED, "b", nullptr), -EINVAL);
    ASSERT_EQ(request_irq(700, handler_b, IRQF_SHARED, "b", &b), 0);
    calls_a = calls_b = 0;
    lsim_raise_irq(700);
    EXPECT_EQ(calls_a, 1);
    EXPECT_EQ(calls_b, 1);
    free_irq(700, &a);
    free_irq(700, &b);
    EXPECT_EQ(lsim_irq_handler_count(700), 0);
    ASSERT_EQ(request_irq(700, handler_b, 0, "b", &b), 0);
    free_irq(700, &b);
}

// A raise while interrupts are saved off is held back and delivered when spin_unlock_irqrestore
// restores them.
TEST(InterruptLines, AnInterruptRaisedUnderAnIrqsaveLockWaitsForItsRelease) {
    int a;
    ASSERT_EQ(request_irq(701, handler_a, 0, "a", &a), 0);
    DEFINE_SPINLOCK(lock);
    unsigned long flags;
    calls_a = 0;
    spin_lock_irqsave(&lock, flags);
    lsim_raise_irq(701);
    EXPECT_EQ(calls_a, 0);
    spin_unlock_irqrestore(&lock, flags);
    EXPECT_EQ(calls_a, 1);
    free_irq(701, &a);
}

TEST(PciConfigSpace, BiosCodesBecomeNegativeErrnos) {
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_SUCCESSFUL), 0);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_FUNC_NOT_SUPPORTED), -ENOENT);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_BAD_VENDOR_ID), -ENOTTY);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_DEVICE_NOT_FOUND), -ENODEV);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_BAD_REGISTER_NUMBER), -EFAULT);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_SET_FAILED), -EIO);
    EXPECT_EQ(pcibios_err_to_errno(PCIBIOS_BUFFER_TOO_SMALL), -ENOSPC);
    // An unknown positive code maps to -ERANGE, while a value that is already negative passes
    // through unchanged.
    EXPECT_EQ(pcibios_err_to_errno(0x99), -ERANGE);
    EXPECT_EQ(pcibios_err_to_errno(-EIO), -EIO);
}

// Ranges are half-open: [0x5000, 0x5010) is claimed. 0x500F hits its last byte and [0x4FF0,
// 0x5001) hits its first, while 0x5010 only touches it and succeeds. The same rule holds for
// memory regions.
TEST(Regions, OverlappingClaimsFailUntilReleased) {
    ASSERT_NE(request_region(0x5000, 0x10, "a"), nullptr);
    EXPECT_EQ(request_region(0x500F, 1, "b"), nullptr);
    EXPECT_EQ(request_region(0x4FF0, 0x11, "b"), nullptr);
    EXPECT_NE(request_region(0x5010, 1, "b"), nullptr);
    release_region(0x5010, 1);
    release_region(0x5000, 0x10);
    EXPECT_NE(request_region(0x500F, 1, "b"), nullptr);
    release_region(0x500F, 1);
    ASSERT_NE(request_mem_region(0xF0000000, 0x100, "m"), nullptr);
    EXPECT_EQ(request_mem_region(0xF00000FF, 0x100, "m"), nullptr);
    release_mem_region(0xF0000000, 0x100);
}

int opens;
int counting_open(struct inode*, struct file*) {
    ++opens;
    return 0;
}
// Only open is set, so an open through a node shows up in the opens count.
const struct file_operations counting_fops = {nullptr, nullptr,       nullptr, nullptr,
                                              nullptr, counting_open, nullptr};

// Two minors are allocated and a node is made for minor 1. Opening it reaches counting_open with
// that minor. After cdev_del the node still exists but an open fails with -ENXIO; the node goes
// away only with device_destroy.
TEST(CharacterDevices, NodesReachTheOperationsOfTheirNumbers) {
    lsim_reset_faults();
    dev_t devt;
    ASSERT_EQ(alloc_chrdev_region(&devt, 0, 2, "demo"), 0);
    EXPECT_STREQ(lsim_chrdev_region_name(MAJOR(devt)), "demo");
    struct cdev c;
    cdev_init(&c, &counting_fops);
    ASSERT_EQ(cdev_add(&c, devt, 2), 0);
    auto* cls = class_create(nullptr, "democlass");
    ASSERT_FALSE(IS_ERR(cls));
    // A second class with the same name comes back as an error pointer.
    EXPECT_TRUE(IS_ERR(class_create(nullptr, "democlass")));
    ASSERT_FALSE(IS_ERR(device_create(cls, nullptr, MKDEV(MAJOR(devt), 1), nullptr, "demo%d", 1)));
    opens = 0;
    struct file* f = nullptr;
    ASSERT_EQ(lsim_open("/dev/demo1", 0, &f), 0);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(iminor(file_inode(f)), 1u);
    lsim_close(f);
    EXPECT_EQ(lsim_open("/dev/nothing", 0, &f), -ENOENT);
    cdev_del(&c);
    EXPECT_EQ(lsim_open("/dev/demo1", 0, &f), -ENXIO);
    device_destroy(cls, MKDEV(MAJOR(devt), 1));
    class_destroy(cls);
    unregister_chrdev_region(devt, 2);
    EXPECT_FALSE(lsim_path_exists("/dev/demo1"));
}

int big_show(struct seq_file* m, void*) {
    for (int i = 0; i < 1000; ++i)
        seq_printf(m, "line %04d\n", i);
    return 0;
}
int big_open(struct inode*, struct file* f) {
    return single_open(f, big_show, nullptr);
}
// seq_read serves the text built by big_show through single_open, and single_release frees it on
// close.
const struct file_operations big_fops = {nullptr, seq_lseek, seq_read,      nullptr,
                                         nullptr, big_open,  single_release};

TEST(ProcEntries, SequenceFileGrowsUntilTheWholeTextFitsAndReadsInPieces) {
    ASSERT_NE(proc_create("big", 0444, nullptr, &big_fops), nullptr);
    // A second entry with the same name is refused.
    EXPECT_EQ(proc_create("big", 0444, nullptr, &big_fops), nullptr);
    struct file* f = nullptr;
    // The entry is read-only (0444), so an open for writing is refused.
    EXPECT_EQ(lsim_open("/proc/big", O_RDWR, &f), -EACCES);
    ASSERT_EQ(lsim_open("/proc/big", O_RDONLY, &f), 0);
    lsim::UserBuffer buf(3000);
    std::string text;
    ssize_t n;
    // Reads 3000-byte pieces until a read returns 0, appending each piece to rebuild the full
    // text.
    while ((n = lsim_read(f, buf.user(), buf.size())) > 0)
        text.append(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text.size(), 10000u);
    EXPECT_EQ(text.substr(9990), "line 0999\n");
    std::vector<char> kernel(10);
    EXPECT_EQ(lsim_read(f, kernel.data(), 10), 0); // at the end: nothing to copy
    lsim_close(f);
    remove_proc_entry("big", nullptr);
    EXPECT_FALSE(lsim_path_exists("/proc/big"));
}

} // namespace
