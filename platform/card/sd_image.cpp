/*
 * Backs the card's blocks with one file descriptor: either an anonymous memfd from
 * create_in_memory or a regular file from open(). Both go through adopt(), which first closes, and
 * so syncs, the previous descriptor. read() and write() check the range against size_ and loop
 * over pread and pwrite; write() marks the image dirty so that sync() and close() flush it with
 * fdatasync, which is skipped for the unnamed memfd. save_as() and write_zeroed_image() build the
 * whole file under path + ".new" and rename it over path, so a failed write leaves the old file in
 * place.
 */
#include "sd_image.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace card_model {

namespace {

// The loop keeps reading after short reads and retries calls that EINTR interrupted, until all
// size bytes have arrived.
bool full_pread(int fd, uint8_t* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) // the file was cut short: its missing blocks are lost, not zeros
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool full_pwrite(int fd, const uint8_t* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, which stops the loop from spinning forever.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Copies the data regions of from into to, leaving the holes as holes.
bool copy_sparse(int from, int to, uint64_t size) {
    std::vector<uint8_t> buffer(1 << 16);
    off_t pos = 0;
    // Only data extents are copied, and the final ftruncate sets the length so that trailing holes
    // count. For example, a 1 GiB source holding data only in its first 64 KiB takes one pass that
    // copies 65536 bytes; SEEK_DATA then fails and ftruncate extends the copy to 1 GiB.
    while (static_cast<uint64_t>(pos) < size) {
        const off_t data = ::lseek(from, pos, SEEK_DATA);
        if (data < 0)
            break; // no data after pos
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0)
            hole = static_cast<off_t>(size);
        for (off_t at = data; at < hole;) {
            // Each chunk is at most 64 KiB: the buffer size or the rest of the extent, whichever
            // is smaller.
            const size_t n = static_cast<size_t>(std::min<off_t>(hole - at, buffer.size()));
            if (!full_pread(from, buffer.data(), n, at) || !full_pwrite(to, buffer.data(), n, at))
                return false;
            at += static_cast<off_t>(n);
        }
        pos = hole;
    }
    return ::ftruncate(to, static_cast<off_t>(size)) == 0;
}

// Makes path from a new file written by fill, renamed over the old one only when complete.
bool replace_file(const std::string& path, uint64_t size, int source) {
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A negative source means a zeroed image, which takes only ftruncate. fsync runs before the
    // rename so that the renamed file already holds its data; on any failure the temporary file is
    // removed.
    bool ok = source >= 0 ? copy_sparse(source, fd, size)
                          : ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

SdImage::~SdImage() {
    close();
}

void SdImage::adopt(int fd, std::string path, uint64_t size) {
    close();
    fd_ = fd;
    path_ = std::move(path);
    size_ = size;
}

void SdImage::create_in_memory(SdImage& image, uint64_t size) {
    const int fd = ::memfd_create("microsd", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(std::string("can't make a card image: ") + std::strerror(errno));
    }
    image.adopt(fd, "", size);
}

bool SdImage::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0) {
        // errno is saved across close so that the caller, such as open_card_image, sees the error
        // from fstat.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    adopt(fd, path, static_cast<uint64_t>(st.st_size));
    return true;
}

bool SdImage::save_as(const std::string& path) {
    // The copy is read from the current descriptor, and open() then switches to the new file
    // through adopt(), so later writes land in the copy.
    if (!replace_file(path, size_, fd_))
        return false;
    return open(path);
}

bool SdImage::sync() {
    // The memfd has an empty path and is never synced. dirty_ is cleared even when fdatasync
    // fails.
    if (!dirty_ || path_.empty())
        return true;
    dirty_ = false;
    return ::fdatasync(fd_) == 0;
}

void SdImage::close() {
    if (fd_ >= 0) {
        sync();
        ::close(fd_);
    }
    fd_ = -1;
    path_.clear();
    size_ = 0;
}

bool SdImage::is_file_at(const std::string& path) const {
    struct stat mine {
    }, there{};
    // The two are the same file only when both device and inode match.
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::stat(path.c_str(), &there) == 0 &&
           mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool SdImage::read(uint64_t offset, uint8_t* bytes, size_t size) const {
    // offset is checked against size_ first, so size_ - offset cannot wrap. For example, with
    // size_ 1024 and offset 1000, a size of 100 exceeds the 24 bytes left and is refused.
    if (fd_ < 0 || offset > size_ || size > size_ - offset)
        return false;
    return full_pread(fd_, bytes, size, static_cast<off_t>(offset));
}

bool SdImage::write(uint64_t offset, const uint8_t* bytes, size_t size) {
    if (fd_ < 0 || offset > size_ || size > size_ - offset)
        return false;
    dirty_ = true;
    return full_pwrite(fd_, bytes, size, static_cast<off_t>(offset));
}

std::string open_card_image(SdImage& image, const std::string& path, uint64_t size) {
    if (!image.open(path))
        return "can't open the card image " + path + ": " + std::strerror(errno);
    // On a size mismatch the image stays open; only a non-empty string tells the caller to refuse
    // it.
    if (image.size() != size)
        return "the card image " + path + " holds " + std::to_string(image.size()) +
               " bytes, not the card's " + std::to_string(size);
    return "";
}

void write_zeroed_image(const std::string& path, uint64_t size) {
    if (!replace_file(path, size, -1))
        throw std::runtime_error("can't write the card image " + path + ": " +
                                 std::strerror(errno));
}

} // namespace card_model
