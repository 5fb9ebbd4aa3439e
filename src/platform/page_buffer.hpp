#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <span>

// Memory for reads to land in, its first byte on a page's boundary: a read
// into memory off a 64-byte boundary costs the kernel several times as much
// on some processors, so every buffer a read lands in is one of these.
class page_buffer {
public:
    static constexpr std::size_t alignment = 4096;

    page_buffer() = default;
    explicit page_buffer(std::size_t size) { resize(size); }

    // New memory of `size` bytes, the old bytes dropped.
    void resize(std::size_t size)
    {
        data_.reset(size == 0 ? nullptr : static_cast<char*>(::operator new(size, std::align_val_t{alignment})));
        size_ = size;
    }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char& operator[](std::size_t at) { return span()[at]; }
    std::span<char> span() { return {data_.get(), size_}; }
    char* begin() { return data_.get(); }
    char* end() { return data_.get() + size_; }

private:
    struct release {
        void operator()(char* bytes) const { ::operator delete(bytes, std::align_val_t{alignment}); }
    };
    std::unique_ptr<char, release> data_;
    std::size_t size_ = 0;
};
