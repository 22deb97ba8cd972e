/*
 * Builds a closed tour by inserting points one at a time, along two roads that must give the same
 * result. insertion and grow hand the work to fastGrow, while plainGrow runs the steps below in
 * order: a table of neighbour lists, the start pair read from the ends of those lists, a queue of
 * the other points, and the loop that empties it. The table is only read once built; the tour and
 * the queue pass from step to step by value. Tie order matters throughout, because another choice
 * among equal distances can change the tour.
 */
#include "grow/Insertion.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "grow/FastGrow.hpp"
#include "grow/Squared.hpp"
#include "point/Parallel.hpp"

namespace Insertion {

namespace {

// a + b in signed 32 bits, wrapping on overflow.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    // Unsigned addition wraps modulo 2^32, where signed overflow would be undefined: 2147483647 +
    // 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The last neighbour of an entry, its farthest point.
Point farthest(const NeighbourEntry& entry) {
    // The table of a single point has one entry with an empty list, on which back() would be
    // undefined.
    if (entry.neighbours.empty()) throw Failure(message::emptyLast);
    return entry.neighbours.back();
}

}  // namespace

Tour insertion(const std::vector<Point>& points) {
    return grow(points);
}

Tour grow(const std::vector<Point>& points) {
    // One part per 2^16 points, as many as the machine runs at once.
    return fastGrow(points, parallel::partsFor(points.size(), std::size_t{1} << 16));
}

Tour plainGrow(const std::vector<Point>& points) {
    // No start pair exists: the points are already their own tour.
    if (points.size() < 2) return points;
    const NeighbourTable table = allnnEval(points);
    Tour start = startTour(table);
    // Must come before start is moved away below. Copies of a start point are left out here, so
    // three equal points give a two-point tour.
    NonTourQueue queue = nonTour(points, start);
    return growIter(std::move(start), table, std::move(queue));
}

// A recorded tour point goes stale once a nearer one has gone in. With 10 and 0 on a line as the
// tour and 9 and 8 outside, both record 10; after 9 goes in, 8 is put back recording 9 and goes in
// when next taken. Until the tour grows again that record stays current, so an entry is put back
// at most once between insertions and the loop ends.
Tour growIter(Tour tour, const NeighbourTable& table, NonTourQueue queue) {
    while (!queue.empty()) {
        const QueueEntry taken = queue.front();
        queue.erase(queue.begin());
        const Point nearest = nearestTourNeighbor(taken.outside, tour, table);
        if (pointEq(nearest, taken.tour)) {
            tour = tourInsert(taken.outside, taken.tour, tour);
        } else {
            queue = nonTourpqUpdate({nearest, taken.outside}, std::move(queue));
        }
    }
    return tour;
}

// The list ascends by distance, so its first member found in the tour is the nearest. The second
// lambda names its reference return type because a deduced one would copy the list.
Point nearestTourNeighbor(Point p, const Tour& tour, const NeighbourTable& table) {
    return detail::nearestIn(
        pointEquality, pointEquality, p, tour, table,
        [](const NeighbourEntry& entry) { return entry.point; },
        [](const NeighbourEntry& entry) -> const std::vector<Point>& { return entry.neighbours; });
}

NeighbourTable allnnEval(const std::vector<Point>& points) {
    NeighbourTable table;
    table.reserve(points.size());
    for (const Point source : points) {
        std::vector<Point> sorted = points;
        // The sort must be stable: input order among equal distances decides which point
        // nearestTourNeighbor and startTour pick.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [source](Point p, Point q) { return distsrc(source, p, q) < 0; });
        // Never empty here, since source is itself one of points.
        sorted.erase(sorted.begin());
        table.push_back({source, std::move(sorted)});
    }
    return table;
}

std::strong_ordering distsrc(Point source, Point p, Point q) {
    return squared(source, p) <=> squared(source, q);
}

// Adding 1 to the length, rather than subtracting 1 from the table's size, avoids unsigned
// wraparound. An empty table passes.
bool allnnOK(const NeighbourTable& table) {
    return std::all_of(table.begin(), table.end(), [&table](const NeighbourEntry& entry) {
        return entry.neighbours.size() + 1 == table.size();
    });
}

// For 0 and 10 on a line, in that order, the entries propose (0, 10) and (10, 0), both at 100; the
// later is kept, so the tour starts as 10, 0.
Tour startTour(const NeighbourTable& table) {
    if (table.empty()) throw Failure(message::emptyMaximum);
    std::pair<Point, Point> best{table.front().point, farthest(table.front())};
    for (auto entry = std::next(table.begin()); entry != table.end(); ++entry) {
        const std::pair<Point, Point> candidate{entry->point, farthest(*entry)};
        // An equal candidate replaces the best: the latest of the farthest wins.
        if (distcmp(best, candidate) <= 0) best = candidate;
    }
    return {best.first, best.second};
}

std::strong_ordering distcmp(std::pair<Point, Point> pair1, std::pair<Point, Point> pair2) {
    return squared(pair1.first, pair1.second) <=> squared(pair2.first, pair2.second);
}

bool startTourOK(const Tour& start, const std::vector<Point>& points) {
    if (start.size() != 2) throw Failure(message::startTourOKStart);
    const Point a = start[0];
    const Point b = start[1];
    const std::int32_t span = squared(b, a);
    return std::none_of(points.begin(), points.end(), [=](Point p) {
        return squared(p, a) > span || squared(p, b) > span;
    });
}

NonTourQueue nonTour(const std::vector<Point>& points, const Tour& start) {
    if (start.size() != 2) throw Failure(message::nonTourStart);
    const Point a = start[0];
    const Point b = start[1];
    NonTourQueue queue;
    for (const Point p : points) {
        if (pointEq(p, a) || pointEq(p, b)) continue;
        queue.push_back(tourNeighbor(a, b, p));
    }
    std::sort(queue.begin(), queue.end());
    return queue;
}

// nearestTourNeighbor breaks ties by input order instead. For the inputs 0, 10, 5 the start is 10,
// 0, so 5 records 10 here, but the table names 0 and growIter puts the entry back once at the same
// distance.
QueueEntry tourNeighbor(Point a, Point b, Point p) {
    const std::int32_t toA = squared(a, p);
    const std::int32_t toB = squared(b, p);
    return toA <= toB ? QueueEntry{toA, a, p} : QueueEntry{toB, b, p};
}

// The scan runs from the front: an entry at 5 put among entries at 3 and 8 goes ahead of the 3,
// while one at 1 passes both and goes last.
NonTourQueue nonTourpqUpdate(std::pair<Point, Point> tourAndOutside, NonTourQueue queue) {
    const auto [tourPoint, outside] = tourAndOutside;
    const std::int32_t distance = squared(tourPoint, outside);
    // Only strictly farther entries are passed over, so an equal one is
    // overtaken: after a re-queue the queue need not stay sorted.
    const auto place = std::find_if(queue.begin(), queue.end(),
                                    [distance](const QueueEntry& entry) { return entry.sqrdist <= distance; });
    queue.insert(place, QueueEntry{distance, tourPoint, outside});
    return queue;
}

bool pointEq(Point p, Point q) {
    return p.x == q.x && p.y == q.y;
}

bool pointNe(Point p, Point q) {
    return !pointEq(p, q);
}

// Builds and weighs both whole tours, so each call is linear in the tour's length. In a two-point
// tour both sides give the same triangle, so the point goes before the anchor.
Tour tourInsert(Point point, Point anchor, const Tour& tour) {
    Tour before = tourInsertBefore(point, anchor, tour);
    const std::int32_t beforeWeight = tourWeight(before);
    Tour after = tourInsertAfter(point, anchor, tour);
    const std::int32_t afterWeight = tourWeight(after);
    // The wrapped weights are compared, not the true sums.
    return beforeWeight <= afterWeight ? std::move(before) : std::move(after);
}

Tour tourInsertBefore(Point point, Point anchor, const Tour& tour) {
    return tourInsertBefore(pointEquality, point, anchor, tour);
}

Tour tourInsertAfter(Point point, Point anchor, const Tour& tour) {
    return tourInsertAfter(pointEquality, point, anchor, tour);
}

// The modulo adds the closing edge; a two-point tour therefore counts its edge twice, so (0, 0)
// and (3, 4) weigh 25 + 25 = 50.
std::int32_t tourWeight(const Tour& tour) {
    std::int32_t weight = 0;
    for (std::size_t i = 0; i < tour.size(); ++i) {
        weight = wrappingAdd(weight, squared(tour[i], tour[(i + 1) % tour.size()]));
    }
    return weight;
}

}  // namespace Insertion
