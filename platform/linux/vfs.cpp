// Character devices, device classes and nodes, /proc entries and sequence files of the kernel
// stand-in, and the program side that opens, reads, controls and closes them by path.
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/proc_fs.h>
#include <linux/seq_file.h>
#include <linux/slab.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "faults_internal.hpp"
#include "lsim/vfs_host.h"

// A class is only its name; lsim_class_create keeps names unique.
struct linux_class {
    std::string name;
};

struct proc_dir_entry {
    std::string name;
    // Checked for write bits when the entry is opened for writing.
    unsigned short mode;
    const file_operations* fops;
};

namespace {

struct region {
    // baseminor plus count: the minors from 0 through the last one claimed.
    unsigned int count;
    std::string name;
};

// Links a /dev path to its class and device number. The device object is freed when device_destroy
// erases the node. The cdev is not stored here: lsim_open looks it up by number, so a node can
// exist with no cdev serving it.
struct node {
    linux_class* cls;
    dev_t devt;
    std::unique_ptr<device> dev;
};

// Open files own their inode, so that a file outlives the node it was opened through.
struct open_file {
    // filp must stay a member of open_file, because owner_of finds the open_file by subtracting
    // filp's offset.
    inode ino;
    file filp;
};

// Every table below is read and changed only while this lock is held.
std::recursive_mutex vfs_mutex;
std::map<unsigned int, region> regions; // major -> minors claimed from 0
std::vector<cdev*> cdevs;
std::vector<std::unique_ptr<linux_class>> classes;
std::map<std::string, node> nodes; // "/dev/<name>"
std::map<std::string, std::unique_ptr<proc_dir_entry>> proc_entries;

// Dynamic majors are handed out downward from this one, and the first free one wins.
constexpr unsigned int first_dynamic_major = 254;

// The range is half open: a cdev at dev with count 2 serves dev and dev+1.
bool cdev_serves(const cdev* c, dev_t devt) {
    return devt >= c->dev && devt < c->dev + c->count;
}

// The caller holds vfs_mutex. When ranges overlap, the cdev added first wins.
const cdev* find_cdev(dev_t devt) {
    for (const cdev* c : cdevs)
        if (cdev_serves(c, devt))
            return c;
    return nullptr;
}

// The file starts at position 0. An absent open hook counts as success. If the hook fails, the
// whole open_file is freed and *out is left untouched. On success the caller owns the file until
// lsim_close.
int open_with(const file_operations* fops, dev_t devt, unsigned int flags, file** out) {
    auto* of = new open_file{};
    of->ino.i_rdev = devt;
    of->filp.f_op = fops;
    of->filp.f_inode = &of->ino;
    of->filp.f_flags = flags;
    int ret = fops->open ? fops->open(&of->ino, &of->filp) : 0;
    if (ret) {
        delete of;
        return ret;
    }
    *out = &of->filp;
    return 0;
}

// Valid only for a file that open_with made.
open_file* owner_of(file* filp) {
    return reinterpret_cast<open_file*>(reinterpret_cast<char*>(filp) - offsetof(open_file, filp));
}

int seq_grow(seq_file* m) {
    // Doubling, from 4096 bytes on the first call. The old text is dropped rather than copied,
    // because seq_fill reruns show from the start. On failure the old buffer is kept.
    size_t size = m->size ? m->size * 2 : 4096;
    auto* buf = static_cast<char*>(kmalloc(size, GFP_KERNEL));
    if (!buf)
        return -ENOMEM;
    kfree(m->buf);
    m->buf = buf;
    m->size = size;
    return 0;
}

// Runs the producer until its whole text fits into the buffer.
int seq_fill(seq_file* m) {
    for (;;) {
        if (!m->buf && seq_grow(m))
            return -ENOMEM;
        // Each pass starts from an empty buffer, so the text is never appended twice.
        m->count = 0;
        int ret = m->show(m, nullptr);
        if (ret)
            return ret;
        // count equal to size means the text filled or overran the buffer, because seq_printf
        // clamps count to size. For example, 5000 bytes of text into 4096 gives count 4096: the
        // buffer grows to 8192 and show runs again.
        if (m->count < m->size)
            break;
        if (seq_grow(m))
            return -ENOMEM;
    }
    // Later reads serve this text without calling show again.
    m->filled = 1;
    return 0;
}

} // namespace

extern "C" {

int alloc_chrdev_region(dev_t* dev, unsigned int baseminor, unsigned int count, const char* name) {
    // An injected fault returns its error before any major is claimed.
    if (int err = lsim::take_fault(lsim::fault::chrdev_region))
        return err;
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    // Searches 254 down to 1, so major 0 is never handed out. When all are taken the call returns
    // -EBUSY.
    for (unsigned int major = first_dynamic_major; major > 0; --major) {
        if (!regions.count(major)) {
            regions[major] = {baseminor + count, name};
            *dev = MKDEV(major, baseminor);
            return 0;
        }
    }
    return -EBUSY;
}

void unregister_chrdev_region(dev_t from, unsigned int) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    // The whole major is released, whatever the minor and count.
    regions.erase(MAJOR(from));
}

void cdev_init(cdev* c, const file_operations* fops) {
    // dev and count stay 0 until cdev_add.
    std::memset(c, 0, sizeof(*c));
    c->ops = fops;
}

int cdev_add(cdev* c, dev_t dev, unsigned int count) {
    if (int err = lsim::take_fault(lsim::fault::cdev_add))
        return err;
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    // If any number in the range is already served, the call fails and c stays unregistered. A
    // count of 0 always succeeds.
    for (dev_t d = dev; d < dev + count; ++d)
        if (find_cdev(d))
            return -EBUSY;
    c->dev = dev;
    c->count = count;
    cdevs.push_back(c);
    return 0;
}

// An unknown c is ignored. Nodes whose numbers it served now fail to open with -ENXIO.
void cdev_del(cdev* c) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    for (auto it = cdevs.begin(); it != cdevs.end(); ++it) {
        if (*it == c) {
            cdevs.erase(it);
            return;
        }
    }
}

linux_class* lsim_class_create(const char* name) {
    if (int err = lsim::take_fault(lsim::fault::class_create))
        return static_cast<linux_class*>(ERR_PTR(err));
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    for (const auto& c : classes)
        if (c->name == name)
            return static_cast<linux_class*>(ERR_PTR(-EEXIST));
    // The classes vector owns the class; the pointer stays valid until class_destroy.
    classes.push_back(std::make_unique<linux_class>(linux_class{name}));
    return classes.back().get();
}

void class_destroy(linux_class* cls) {
    // Null and error pointers are accepted, so the result of a failed create can be passed in
    // unchecked.
    if (!cls || IS_ERR(cls))
        return;
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->get() == cls) {
            classes.erase(it);
            return;
        }
    }
}

device* device_create(linux_class* cls, device* parent, dev_t devt, void*, const char* fmt, ...) {
    char name[64];
    va_list ap;
    va_start(ap, fmt);
    // Names longer than 63 bytes are cut off.
    std::vsnprintf(name, sizeof(name), fmt, ap);
    va_end(ap);
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    std::string path = std::string("/dev/") + name;
    // A duplicate path leaves the existing node in place.
    if (nodes.count(path))
        return static_cast<device*>(ERR_PTR(-EEXIST));
    node& n = nodes[path];
    n.cls = cls;
    n.devt = devt;
    n.dev = std::make_unique<device>();
    n.dev->parent = parent;
    return n.dev.get();
}

void device_destroy(linux_class* cls, dev_t devt) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        // Only the first node matching both class and number is removed, and its device object
        // goes with it.
        if (it->second.cls == cls && it->second.devt == devt) {
            nodes.erase(it);
            return;
        }
    }
}

proc_dir_entry* proc_create(const char* name, unsigned short mode, proc_dir_entry*,
                            const file_operations* fops) {
    // Unlike the class and device calls, both an injected fault and a duplicate name return null
    // here.
    if (lsim::take_fault(lsim::fault::proc_create))
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    if (proc_entries.count(name))
        return nullptr;
    auto& e = proc_entries[name];
    e.reset(new proc_dir_entry{name, mode, fops});
    return e.get();
}

void remove_proc_entry(const char* name, proc_dir_entry*) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    proc_entries.erase(name);
}

void seq_printf(seq_file* m, const char* fmt, ...) {
    // Once the buffer is full, further output is dropped; seq_fill then sees count equal to size
    // and grows it.
    if (m->count >= m->size)
        return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(m->buf + m->count, m->size - m->count, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it wanted to write, so an overflow moves count to size. For
    // example, size 4096, count 4090 and 10 bytes wanted gives 4096. A negative result also marks
    // the buffer full.
    m->count = n < 0 ? m->size : std::min(m->size, m->count + static_cast<size_t>(n));
}

void seq_puts(seq_file* m, const char* s) {
    seq_printf(m, "%s", s);
}

int single_open(file* filp, int (*show)(seq_file*, void*), void* data) {
    // Zeroed: buf is null, size 0 and filled 0, so the first read sizes the buffer through
    // seq_fill.
    auto* m = static_cast<seq_file*>(kzalloc(sizeof(seq_file), GFP_KERNEL));
    if (!m)
        return -ENOMEM;
    m->show = show;
    m->private_ = data;
    filp->private_data = m;
    return 0;
}

// Clearing private_data makes a second call free nothing.
int single_release(inode*, file* filp) {
    auto* m = static_cast<seq_file*>(filp->private_data);
    if (m) {
        kfree(m->buf);
        kfree(m);
    }
    filp->private_data = nullptr;
    return 0;
}

ssize_t seq_read(file* filp, char* buf, size_t size, loff_t* pos) {
    auto* m = static_cast<seq_file*>(filp->private_data);
    // The text is produced on the first read only; later reads and seeks serve that same snapshot.
    if (!m->filled) {
        if (int ret = seq_fill(m))
            return ret;
    }
    if (*pos < 0)
        return -EINVAL;
    size_t at = static_cast<size_t>(*pos);
    // A read at or past the end returns 0. Otherwise, with count 100, pos 80 and size 50, it
    // copies 20 bytes.
    size_t n = at >= m->count ? 0 : std::min(size, m->count - at);
    // If any byte fails to copy, the whole read fails and the position does not move.
    if (n && copy_to_user(buf, m->buf + at, n))
        return -EFAULT;
    *pos += static_cast<loff_t>(n);
    return static_cast<ssize_t>(n);
}

loff_t seq_lseek(file* filp, loff_t offset, int whence) {
    // Only SEEK_SET, value 0, is accepted. seq_read advances the position it is handed, which
    // lsim_read passes as &filp->f_pos.
    if (whence != 0 || offset < 0)
        return -EINVAL;
    filp->f_pos = offset;
    return offset;
}

int lsim_open(const char* path, unsigned int flags, file** filp) {
    const file_operations* fops = nullptr;
    dev_t devt = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
        std::string p = path;
        // Entries are looked up by the part after the prefix: "/proc/foo" looks up "foo".
        if (p.rfind("/proc/", 0) == 0) {
            auto it = proc_entries.find(p.substr(6));
            if (it == proc_entries.end())
                return -ENOENT;
            // flags & 3 is the access mode. A write or read-write open needs at least one write
            // bit in the entry's mode.
            if ((flags & 3) != O_RDONLY && !(it->second->mode & 0222))
                return -EACCES;
            fops = it->second->fops;
        } else {
            auto it = nodes.find(p);
            if (it == nodes.end())
                return -ENOENT;
            devt = it->second.devt;
            // The cdev is found by device number at open time, not when the node was made.
            const cdev* c = find_cdev(devt);
            if (!c)
                return -ENXIO;
            fops = c->ops;
        }
    }
    // The open hook runs after the lock is released.
    return open_with(fops, devt, flags, filp);
}

ssize_t lsim_read(file* filp, void* buf, size_t count) {
    if (!filp->f_op->read)
        return -EINVAL;
    // The file's own position is handed to the read hook, which advances it.
    return filp->f_op->read(filp, static_cast<char*>(buf), count, &filp->f_pos);
}

long lsim_ioctl(file* filp, unsigned int cmd, unsigned long arg) {
    if (!filp->f_op->unlocked_ioctl)
        return -ENOTTY;
    return filp->f_op->unlocked_ioctl(filp, cmd, arg);
}

long lsim_compat_ioctl(file* filp, unsigned int cmd, unsigned long arg) {
    // A missing hook gives -ENOIOCTLCMD here, not the -ENOTTY that lsim_ioctl returns.
    if (!filp->f_op->compat_ioctl)
        return -ENOIOCTLCMD;
    return filp->f_op->compat_ioctl(filp, cmd, arg);
}

int lsim_close(file* filp) {
    open_file* of = owner_of(filp);
    // release gets the file's own inode. The open_file is then freed, so filp must not be used
    // after this call.
    int ret = filp->f_op->release ? filp->f_op->release(&of->ino, filp) : 0;
    delete of;
    return ret;
}

int lsim_path_exists(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    std::string p = path;
    if (p.rfind("/proc/", 0) == 0)
        return proc_entries.count(p.substr(6)) ? 1 : 0;
    return nodes.count(p) ? 1 : 0;
}

int lsim_proc_mode(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    auto it = proc_entries.find(name);
    // Takes the name without the "/proc/" prefix, and returns -1 when no entry has it.
    return it == proc_entries.end() ? -1 : it->second->mode;
}

const char* lsim_node_class(const char* path) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    auto it = nodes.find(path);
    // The string belongs to the class and is valid only while the class lives.
    return it == nodes.end() ? nullptr : it->second.cls->name.c_str();
}

int lsim_chrdev_regions(void) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    return static_cast<int>(regions.size());
}

// Takes a major number, as handed out by alloc_chrdev_region.
const char* lsim_chrdev_region_name(unsigned int major) {
    std::lock_guard<std::recursive_mutex> lock(vfs_mutex);
    auto it = regions.find(major);
    return it == regions.end() ? nullptr : it->second.name.c_str();
}

} // extern "C"
