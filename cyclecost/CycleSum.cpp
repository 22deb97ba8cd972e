#include "cyclecost/CycleSum.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "point/Extended.hpp"
#include "point/Failure.hpp"
#include "point/Parallel.hpp"
#include "point/Pipeline.hpp"
#include "point/Point.hpp"

namespace {

// The walk keeps the previous point and the sum, nothing else; the sum is
// never regrouped, since another order can change its last bit.
double walk(const PointList& points) {
    const Point first = points[0];
    Point previous = first;
    double sum = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point point = points[i];
        sum = extended::add(dist(previous, point), sum);
        previous = point;
    }
    return extended::add(dist(previous, first), sum);
}

// The same sum for a long list, with the parsing and the roots, most of the
// work, done by workers in runs of edges while this thread adds the roots in
// edge order, so that the sum is the walk's to the last bit. Edge k runs from
// point k to point k + 1, the last one back to the first.
constexpr std::size_t runLength = 4096;

struct Roots {
    std::size_t count;  // the roots made before the run ended or failed
    double roots[runLength];
};

// Point i of the closed tour, point 0 again after the last, parsed afresh
// since workers share the list.
std::optional<Point> tourPoint(const PointList& points, std::size_t i) {
    return points.parseAgain(i == points.size() ? 0 : i);
}

bool takeRoots(const PointList& points, std::size_t run, Roots& slot) {
    const std::size_t begin = run * runLength;
    const std::size_t end = std::min(points.size(), begin + runLength);
    slot.count = 0;
    std::optional<Point> previous = tourPoint(points, begin);
    for (std::size_t edge = begin; previous && edge < end; ++edge) {
        const std::optional<Point> next = tourPoint(points, edge + 1);
        if (next) slot.roots[slot.count++] = dist(*previous, *next);
        previous = next;
    }
    return previous.has_value();
}

double sumInRuns(const PointList& points, std::size_t parts) {
    double sum = 0.0;
    const bool whole = pipeline::inOrder<Roots>(
        (points.size() + runLength - 1) / runLength, parts,
        [&points](std::size_t run, Roots& slot) { return takeRoots(points, run, slot); },
        [&sum](std::size_t, const Roots& slot) {
            for (std::size_t k = 0; k < slot.count; ++k) sum = extended::add(slot.roots[k], sum);
        });
    if (!whole) throw Failure(message::noParse);
    return sum;
}

}  // namespace

double cyclesumInParts(const PointList& points, std::size_t parts) {
    if (points.empty()) throw Failure(message::cyclesumEmpty);
    if (parts == 1) return walk(points);
    try {
        return sumInRuns(points, parts);
    } catch (const parallel::ThreadsUnavailable&) {
        return walk(points);  // no threads to be had
    }
}

double cyclesum(const PointList& points) {
    return cyclesumInParts(points, parallel::partsFor(points.size(), std::size_t{1} << 18, pipeline::mostParts));
}
