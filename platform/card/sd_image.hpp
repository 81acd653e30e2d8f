// The blocks of a microSD card: a sparse file, in memory (an anonymous file) until the card's
// state is saved into a folder, then the folder's microsd.img.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace card_model {

class SdImage {
public:
    SdImage() = default;
    ~SdImage();
    SdImage(const SdImage&) = delete;
    SdImage& operator=(const SdImage&) = delete;

    // A zeroed image in memory; throws std::runtime_error when none can be made.
    static void create_in_memory(SdImage& image, uint64_t size);
    // Opens an image file for reading and writing; false with errno when it cannot.
    bool open(const std::string& path);
    // Writes a sparse copy to path (beside it, then renamed over) and continues in the copy.
    bool save_as(const std::string& path);
    // Makes written blocks durable.
    bool sync();
    void close();

    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    uint64_t size() const { return size_; }
    // Same file as the one at path now (another process may have replaced it).
    bool is_file_at(const std::string& path) const;

    // Whole ranges inside the image only; false on an I/O error, and for a read of blocks that
    // a file cut short no longer holds (only the holes of a sparse image read as zeros).
    bool read(uint64_t offset, uint8_t* bytes, size_t size) const;
    bool write(uint64_t offset, const uint8_t* bytes, size_t size);

private:
    void adopt(int fd, std::string path, uint64_t size);

    int fd_ = -1;
    std::string path_;
    uint64_t size_ = 0;
    bool dirty_ = false;
};

// Opens the image of a card of size bytes at path; empty, or why the card cannot use it.
std::string open_card_image(SdImage& image, const std::string& path, uint64_t size);

// Writes a zeroed sparse image of size bytes at path (beside it, then renamed over).
void write_zeroed_image(const std::string& path, uint64_t size);

} // namespace card_model
