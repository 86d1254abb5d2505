#pragma once
// A short list of integer offsets from an anchor pixel: a random strand (a hair, a brush stroke).

#include <cstdint>
#include <memory>

class PointList {
public:
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    /// Room for n points, none held. 0 when the room cannot be had.
    int Init(int n);
    /// Appends while there is room: 1, else 0 and the point is dropped.
    int Add(int x, int y);
    int Contains(int x, int y) const;
    /// Turns every point about the origin, rounding half up.
    void Rotate(double degrees);

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    const Point& operator[](int i) const { return m_points[static_cast<std::size_t>(i)]; }

private:
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
    std::unique_ptr<Point[]> m_points;
};
