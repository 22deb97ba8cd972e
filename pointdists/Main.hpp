#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "point/Point.hpp"

// Number k (from 1) of the distance list of a point list: reads the list's
// elements k - 1 and k, the earlier first, and computes the number then and
// only then. Every value is a whole number up to 2^63, held exactly.
inline std::uint64_t distanceAt(const PointList& points, std::size_t k) {
    return static_cast<std::uint64_t>(sqrdist(points[k - 1], points[k]));
}

// Walks the distance list of a point list, number by number.
using DistanceIterator = PositionIterator<PointList, std::uint64_t, &distanceAt>;

// The distance list of a point list, which it reads where it stands when List
// is a reference and holds itself otherwise. Either way it can be moved and
// assigned, so that range adaptors can take it.
template <class List>
class Distances {
public:
    explicit Distances(List points) : held_(hold(std::forward<List>(points))) {}

    DistanceIterator begin() const { return {list(), 1}; }
    DistanceIterator end() const { return {list(), size() + 1}; }
    std::size_t size() const { return list().size() < 2 ? 0 : list().size() - 1; }
    bool empty() const { return size() == 0; }

private:
    static constexpr bool reads = std::is_reference_v<List>;
    using Held = std::conditional_t<reads, const PointList*, PointList>;

    static Held hold(List points) {
        if constexpr (reads) {
            return &points;
        } else {
            return points;  // moved out, being a parameter
        }
    }
    const PointList& list() const {
        if constexpr (reads) {
            return *held_;
        } else {
            return held_;
        }
    }

    Held held_;
};

// The squared distances of consecutive points, first to second, second to
// third and so on, truncated to whole numbers: one fewer than the points, none
// for fewer than two. Lazy: number k reads points k and k + 1 only when it is
// taken, so a malformed line fails no earlier than its number. Over a named
// list the result reads that list, which must outlive it; a temporary list is
// moved into the result, and a constant temporary, which cannot be moved, is
// refused.
inline Distances<const PointList&> alldists(const PointList& points) {
    return Distances<const PointList&>(points);
}
inline Distances<PointList> alldists(PointList&& points) {
    return Distances<PointList>(std::move(points));
}
void alldists(const PointList&&) = delete;
