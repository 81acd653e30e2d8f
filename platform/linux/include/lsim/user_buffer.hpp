// A buffer of the simulated process, freed at the end of its scope: the process fills and reads
// it through data(), and hands user() to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

extern "C" {
#include "lsim/user_mem.h"
}

namespace lsim {

class UserBuffer {
public:
    explicit UserBuffer(size_t n, uint8_t fill = 0) : size_(n), user_(lsim_user_alloc(n)) {
        if (!user_)
            throw std::bad_alloc();
        view_ = static_cast<uint8_t*>(lsim_user_view(user_));
        for (size_t i = 0; i < n; ++i)
            view_[i] = fill;
    }
    ~UserBuffer() { lsim_user_free(user_); }
    UserBuffer(const UserBuffer&) = delete;
    UserBuffer& operator=(const UserBuffer&) = delete;

    uint8_t* data() { return view_; }
    size_t size() const { return size_; }
    void* user() { return user_; }
    unsigned long arg() { return reinterpret_cast<unsigned long>(user_); }
    uint8_t& operator[](size_t i) { return view_[i]; }
    std::vector<uint8_t> bytes(size_t from, size_t n) const {
        return {view_ + from, view_ + from + n};
    }

private:
    size_t size_;
    void* user_;
    uint8_t* view_ = nullptr;
};

} // namespace lsim
