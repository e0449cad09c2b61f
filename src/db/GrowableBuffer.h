#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace db {

// An append-only array of plain values for results of hundreds of megabytes. It grows with
// realloc, which the C library serves for large blocks by remapping pages instead of copying them,
// so neither growing nor the final shrink touches the data again; std::vector would copy everything
// on each doubling. (Asking for transparent huge pages made reading three times slower here: the
// kernel compacts memory on each fault.)
template <class T> class GrowableBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowableBuffer() = default;
    GrowableBuffer(const GrowableBuffer &) = delete;
    GrowableBuffer &operator=(const GrowableBuffer &) = delete;
    GrowableBuffer(GrowableBuffer &&other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    GrowableBuffer &operator=(GrowableBuffer &&other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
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
    }

    T *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace db
