#pragma once
// An owned array of points, allocated once to its exact size and not zero-filled
// (the loaders overwrite every record).

#include "records.h"

#include <cstddef>
#include <memory>
#include <span>

class PointArray {
public:
    PointArray() = default;
    explicit PointArray(std::size_t n) : m_data(n ? new FieldPoint[n] : nullptr), m_size(n) {}

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    FieldPoint* data() { return m_data.get(); }
    const FieldPoint* data() const { return m_data.get(); }
    FieldPoint& operator[](std::size_t i) { return m_data[i]; }
    const FieldPoint& operator[](std::size_t i) const { return m_data[i]; }
    std::span<FieldPoint> span() { return {m_data.get(), m_size}; }
    std::span<const FieldPoint> span() const { return {m_data.get(), m_size}; }
    FieldPoint* begin() { return m_data.get(); }
    FieldPoint* end() { return m_data.get() + m_size; }
    const FieldPoint* begin() const { return m_data.get(); }
    const FieldPoint* end() const { return m_data.get() + m_size; }

private:
    std::unique_ptr<FieldPoint[]> m_data;
    std::size_t m_size = 0;
};
