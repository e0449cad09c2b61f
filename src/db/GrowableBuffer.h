#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace db {

// Maps the pages of [begin, begin + bytes) for writing at once, as far as the system allows; the
// pages stay as they are when it does not.
void populateForWriting(void *begin, size_t bytes);

// An append-only array of plain values for results of hundreds of megabytes. It grows with
// realloc, which the C library serves for large blocks by remapping pages instead of copying them,
// so neither growing nor the final shrink touches the data again; std::vector would copy everything
// on each doubling. (Asking for transparent huge pages made reading three times slower here: the
// kernel compacts memory on each fault.)
//
// Fresh pages of a large buffer are mapped a few megabytes ahead of the writes with one madvise
// call: a page fault per 4 KiB page costs more than copying the data into it (filling 750 MB took
// 2.3 s of CPU with a fault per page, 1.3 s mapped ahead, in this virtual machine; a million-row
// fetch spent 15 % less CPU).
template <class T> class GrowableBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowableBuffer() = default;
    GrowableBuffer(const GrowableBuffer &) = delete;
    GrowableBuffer &operator=(const GrowableBuffer &) = delete;
    GrowableBuffer(GrowableBuffer &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)), m_mappedBytes(std::exchange(other.m_mappedBytes, 0))
    {
    }
    GrowableBuffer &operator=(GrowableBuffer &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mappedBytes, other.m_mappedBytes);
        return *this;
    }
    ~GrowableBuffer() { std::free(m_data); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }

    // New elements are left uninitialised: callers write them before reading.
    void resize(size_t size)
    {
        if (size > m_capacity)
            reallocate(std::max(size, m_capacity + m_capacity / 2 + 64));
        m_size = size;
        if (size * sizeof(T) > m_mappedBytes)
            mapAhead();
    }

    void append(const T *values, size_t count)
    {
        const size_t used = m_size;
        resize(used + count);
        if (count != 0)
            std::memcpy(m_data + used, values, count * sizeof(T));
    }

    void shrinkToFit()
    {
        if (m_size == 0) {
            std::free(std::exchange(m_data, nullptr));
            m_capacity = 0;
            m_mappedBytes = 0;
        } else if (m_size < m_capacity) {
            reallocate(m_size);
        }
    }

private:
    void reallocate(size_t capacity)
    {
        void *grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T *>(grown);
        m_capacity = capacity;
        // A shrink, or the first block: what is mapped is not known, so start again at what is in
        // use (the pages move with the block when realloc remaps it).
        m_mappedBytes = std::min(m_mappedBytes, m_size * sizeof(T));
    }

    // Maps the pages from the end of what is in use to a step further, within the capacity. Only
    // for large buffers: small ones live in the heap's pages, mostly mapped already.
    void mapAhead()
    {
        constexpr size_t step = size_t(4) << 20;
        constexpr uintptr_t page = 4096;
        const size_t capacityBytes = m_capacity * sizeof(T);
        if (capacityBytes < step) {
            m_mappedBytes = capacityBytes;
            return;
        }
        const size_t target = std::min(capacityBytes, m_size * sizeof(T) + step);
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_data);
        // Whole pages only: the first one may hold the end of data written already, and the C
        // library's bookkeeping lies around the block.
        const uintptr_t begin = (base + m_mappedBytes + page - 1) & ~(page - 1);
        const uintptr_t end = (base + target) & ~(page - 1);
        if (end > begin)
            populateForWriting(reinterpret_cast<void *>(begin), size_t(end - begin));
        m_mappedBytes = target;
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_mappedBytes = 0; // bytes from m_data on whose pages are known to be mapped
};

} // namespace db
