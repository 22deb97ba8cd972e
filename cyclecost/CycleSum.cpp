#include "cyclecost/CycleSum.hpp"

#include "point/Extended.hpp"
#include "point/Failure.hpp"
#include "point/Point.hpp"

double cyclesum(const PointList& points) {
    if (points.empty()) throw Failure(message::cyclesumEmpty);
    // The walk keeps the previous point and the sum, nothing else; the sum is
    // never regrouped, since another order can change its last bit.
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
