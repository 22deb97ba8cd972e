#include "grow/FastGrow.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "grow/Squared.hpp"
#include "point/Parallel.hpp"
#include "point/Point.hpp"

// The fast builder: the tour of plainGrow without its neighbour table.
//
// Map, in the order of the file:
// - Distinct: the input's distinct points, each named by its rank.
// - startPair: the start tour's two input positions; its steps are the
//   bounding box, the hull while the largest squared distance is exact
//   (extremesOf, lastAtDiameter) and the test of each point past the cap
//   (lastReachingCap).
// - TourIndex: the nearest tour point of every distinct point, kept up to
//   date in a k-d tree as points are switched on.
// - Ring: the tour, its weight and the first stop of each tour point.
// - Entry, Requeued, OutsideQueue: the queue of outside points, made of the
//   sorted start entries and the re-queued heap, with its look-ahead.
// - askAhead: the prefetch schedule of the loop.
// - fastGrow: the loop, whose steps are ask ahead, take, find the nearest,
//   and re-queue or insert.
//
// Words, each for one thing throughout:
// - position: a point's place in the input, from 0.
// - copy: an input point equal to another. A first copy is the position of
//   a point's earliest copy; it names a distinct point in the tour and as a
//   nearest, since ties between tour points go to the earliest in input
//   order. Where code says copy, it means a first copy.
// - rank: a distinct point's place in point order (x, then y), so that
//   ranks compare as points do.
// - slot: a distinct point's place in the tree's order; it names the
//   outside point of an entry.
// - cap: sqrdistCap, 2^31 - 1, the squared distance of every pair farther
//   apart; largestExactDifference is the largest coordinate difference whose
//   square stays within it.
// - reach: a point reaches another at their squared distance; it reaches
//   the cap when some point lies at the cap from it.
// - box: the bounding box of some points.
// - extreme points: the corners of the points' convex hull; the diameter is
//   the largest squared distance between two of them.
// - switch on: tell the index that a distinct point is in the tour, so that
//   it may be the nearest of others.
// - nearest: of a point, its nearest switched-on point (smallest squared
//   distance, earliest first copy on a tie), with that squared distance.
// - entry: a queue entry, an outside point and its squared distance to the
//   tour point recorded for it. The start queue is the sorted queue that
//   the start tour gives, of start entries; a re-queued entry is one that
//   the loop put back.
// - take: take the first entry off the queue.
// - re-queue: put a taken entry back with its nearest as the recorded point.
// - run: the re-queued entries of one squared distance, which the heap
//   forms together when it comes to them.
// - anchor: the tour point, by first copy, beside which a point goes in.
// - stop: a place of the ring, one for each point inserted.
// - road: the steps a builder takes from the input to the tour.
//
// Why the road gives plainGrow's tour:
// - A point's list names every input point by (squared distance, input
//   position) and leaves out the earliest copy of the point itself. So its
//   first tour point is the point itself when a copy is in the tour, and
//   otherwise the tour point with the smallest squared distance, the one
//   whose first copy comes earliest in the input on a tie: a nearest query
//   over the first copies of the tour's points.
// - Every re-queued entry is at most as far as the entry just taken, whose
//   recorded point is still in the tour. So the queue is the rest of the
//   sorted start queue followed by the re-queued entries, farthest first and
//   newest first among equal ones; a re-queued entry that would stand first
//   is inserted at once, since nothing changes before it is taken again.
// - A new copy of a tour point goes in just before the point's first
//   occurrence in the tour (both sides weigh the same), so that occurrence
//   is always the copy inserted last, and a candidate's weight is the
//   tour's less one edge plus two.

namespace Insertion {

namespace {

constexpr std::int32_t noone = -1;
constexpr std::int32_t nowhere = std::numeric_limits<std::int32_t>::max();

// A coordinate as an unsigned number whose order is the signed one.
std::uint64_t biased(std::int32_t c) {
    return static_cast<std::uint32_t>(c) ^ 0x80000000u;
}

// The distinct input points in point order, each named by its rank.
struct Distinct {
    std::vector<Point> points;
    // The first copy of each.
    std::vector<std::int32_t> firstCopy;
    // The rank of the point at each input position.
    std::vector<std::int32_t> rankAt;
};

// The input's distinct points, sorted in the given number of parts.
Distinct distinctOf(const std::vector<Point>& input, std::size_t parts) {
    struct Keyed {
        std::uint64_t key;
        std::int32_t position;
        bool operator<(const Keyed& other) const {
            return key != other.key ? key < other.key : position < other.position;
        }
    };
    std::vector<Keyed> keyed(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        keyed[i] = {biased(input[i].x) << 32 | biased(input[i].y), static_cast<std::int32_t>(i)};
    }
    parallel::sortInParts(keyed, parts);
    Distinct distinct;
    distinct.rankAt.resize(input.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].key != keyed[i - 1].key) {
            distinct.points.push_back(input[static_cast<std::size_t>(keyed[i].position)]);
            distinct.firstCopy.push_back(keyed[i].position);
        }
        distinct.rankAt[static_cast<std::size_t>(keyed[i].position)] =
            static_cast<std::int32_t>(distinct.points.size() - 1);
    }
    return distinct;
}

// The ranks of the extreme points of sorted distinct points (Andrew's
// monotone chain, collinear points dropped). Coordinate differences must
// stay within 2^30 so that the cross products fit in 64 bits.
std::vector<std::int32_t> hullOf(const std::vector<Point>& sorted) {
    const auto m = static_cast<std::int32_t>(sorted.size());
    if (m <= 2) {
        std::vector<std::int32_t> all(sorted.size());
        for (std::int32_t i = 0; i < m; ++i) all[static_cast<std::size_t>(i)] = i;
        return all;
    }
    const auto turnsLeft = [&sorted](std::int32_t o, std::int32_t a, std::int32_t b) {
        const Point po = sorted[static_cast<std::size_t>(o)];
        const Point pa = sorted[static_cast<std::size_t>(a)];
        const Point pb = sorted[static_cast<std::size_t>(b)];
        return (std::int64_t{pa.x} - po.x) * (std::int64_t{pb.y} - po.y) -
                   (std::int64_t{pa.y} - po.y) * (std::int64_t{pb.x} - po.x) >
               0;
    };
    std::vector<std::int32_t> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t floor = hull.size();
        for (std::int32_t k = 0; k < m; ++k) {
            const std::int32_t i = pass == 0 ? k : m - 1 - k;
            while (hull.size() >= floor + 2 && !turnsLeft(hull[hull.size() - 2], hull.back(), i)) hull.pop_back();
            hull.push_back(i);
        }
        hull.pop_back();  // the chain's end starts the other chain
    }
    return hull;
}

// --- The start pair ---
//
// The candidate that wins is the last entry in input order whose farthest
// squared distance is the largest of all; its second point is the latest
// input point at that distance. While that largest squared distance is
// exact only extreme points have it. Past the cap every point with some
// point at the cap qualifies: one farther than largestExactDifference from
// the box's far side in an axis does at once, one whose farthest corner of
// the box is short of the cap never does, and any other is tried against
// the extreme points, which hold its farthest point. That last test is
// linear in the hull, which stays below ten thousand points there.

struct StartPair {
    std::int32_t first;   // input position of the start tour's first point
    std::int32_t second;  // input position of its second point
};

struct Box {
    std::int64_t minX;
    std::int64_t maxX;
    std::int64_t minY;
    std::int64_t maxY;
};

Box boxOf(const Distinct& distinct) {
    Box box{distinct.points.front().x, distinct.points.back().x, distinct.points.front().y,
            distinct.points.front().y};
    for (const Point p : distinct.points) {
        box.minY = std::min<std::int64_t>(box.minY, p.y);
        box.maxY = std::max<std::int64_t>(box.maxY, p.y);
    }
    return box;
}

// How far a point lies from the box's far sides, along each axis: the
// differences to the box's corner farthest from it.
struct FarSides {
    std::int64_t dx;
    std::int64_t dy;
};

FarSides farSides(const Box& box, Point p) {
    return {std::max(p.x - box.minX, box.maxX - p.x), std::max(p.y - box.minY, box.maxY - p.y)};
}

// The extreme points, by rank, each with the largest squared distance from
// it to another of them; the diameter is the largest of those.
struct Extremes {
    std::vector<std::int32_t> hull;
    std::vector<std::int32_t> eccentricity;  // in the order of hull
    std::int32_t diameter = sqrdistCap;
};

// The extremes while they can decide: in a box wider than twice
// largestExactDifference every point has some point at the cap, and no
// extremes are needed (none are given, the diameter is the cap).
Extremes extremesOf(const Distinct& distinct, const Box& box) {
    Extremes extremes;
    if (box.maxX - box.minX > 2 * largestExactDifference || box.maxY - box.minY > 2 * largestExactDifference) {
        return extremes;
    }
    extremes.hull = hullOf(distinct.points);
    const std::vector<std::int32_t>& hull = extremes.hull;
    std::vector<std::int32_t>& eccentricity = extremes.eccentricity;
    eccentricity.assign(hull.size(), 0);
    for (std::size_t i = 0; i < hull.size(); ++i) {
        for (std::size_t j = i + 1; j < hull.size(); ++j) {
            const std::int32_t d = squared(distinct.points[static_cast<std::size_t>(hull[i])],
                                           distinct.points[static_cast<std::size_t>(hull[j])]);
            eccentricity[i] = std::max(eccentricity[i], d);
            eccentricity[j] = std::max(eccentricity[j], d);
        }
    }
    extremes.diameter = *std::max_element(eccentricity.begin(), eccentricity.end());
    return extremes;
}

// While the diameter is exact: the last input position whose point is an
// extreme point at the diameter.
std::int32_t lastAtDiameter(const Distinct& distinct, const Extremes& extremes) {
    std::vector<char> atDiameter(distinct.points.size(), 0);
    for (std::size_t i = 0; i < extremes.hull.size(); ++i) {
        if (extremes.eccentricity[i] == extremes.diameter) {
            atDiameter[static_cast<std::size_t>(extremes.hull[i])] = 1;
        }
    }
    auto first = static_cast<std::int32_t>(distinct.rankAt.size()) - 1;
    while (!atDiameter[static_cast<std::size_t>(distinct.rankAt[static_cast<std::size_t>(first)])]) --first;
    return first;
}

// Past the cap: the last input position whose point has some point at the
// cap, found by the box where it can be and against the extreme points
// where it cannot.
std::int32_t lastReachingCap(const std::vector<Point>& input, const Distinct& distinct, const Box& box,
                             const std::vector<std::int32_t>& hull) {
    const auto reachesCap = [&](Point p) {
        const FarSides far = farSides(box, p);
        if (far.dx > largestExactDifference || far.dy > largestExactDifference) return true;
        if (far.dx * far.dx + far.dy * far.dy < sqrdistCap) return false;
        return std::any_of(hull.begin(), hull.end(), [&](std::int32_t v) {
            return squared(p, distinct.points[static_cast<std::size_t>(v)]) == sqrdistCap;
        });
    };
    auto first = static_cast<std::int32_t>(input.size()) - 1;
    while (!reachesCap(input[static_cast<std::size_t>(first)])) --first;
    return first;
}

StartPair startPair(const std::vector<Point>& input, const Distinct& distinct) {
    const Box box = boxOf(distinct);
    const Extremes extremes = extremesOf(distinct, box);
    const std::int32_t first = extremes.diameter < sqrdistCap ? lastAtDiameter(distinct, extremes)
                                                              : lastReachingCap(input, distinct, box, extremes.hull);
    auto second = static_cast<std::int32_t>(input.size()) - 1;
    while (squared(input[static_cast<std::size_t>(first)], input[static_cast<std::size_t>(second)]) !=
           extremes.diameter) {
        --second;
    }
    return {first, second};
}

// --- The tour and its index ---

// The nearest switched-on point of every point, kept up to date as points are
// switched on: smallest squared distance, earliest first copy on a tie. A
// point switched on becomes the nearest of the points it beats, which lie
// around it. So a take reads one answer and a switch visits the
// neighbourhood it wins, where a search at every take would walk the tree
// some nine times for each point that goes in.
//
// A k-d tree over the distinct points with a power of two of leaves: node v
// at depth d (the root 1 at depth 0, the children of v are 2v and 2v + 1)
// holds the slots from (v - 2^d) m / 2^d up to (v - 2^d + 1) m / 2^d, both
// rounded down, for m points. Each node knows its box and the largest key,
// (squared distance, first copy) of the nearest, among its points, so a
// switch passes by a subtree that it cannot improve. Points are named by
// their slot, their place in the tree's order, so that the points of a leaf
// share cache lines; switched-on points, as nearest, by their first copy,
// which orders their ties.
//
// A point with no switched-on point short of the cap ties with all of them
// there, and its nearest is the switched-on point of earliest first copy:
// kept once for them all, so that a switch never visits what it reaches
// only at the cap.
class TourIndex {
public:
    // A switched-on point, named by its first copy, and its squared distance.
    struct Hit {
        std::int32_t copy;
        std::int32_t sqrdist;
    };

    // Builds the tree, its top levels on this thread and the subtrees below
    // them in up to parts at once.
    TourIndex(const Distinct& distinct, std::size_t parts) : size_(static_cast<std::int32_t>(distinct.points.size())) {
        while ((std::int64_t{leafSize} << levels_) < size_) ++levels_;
        nodes_.resize(std::size_t{2} << levels_);
        std::vector<std::int32_t> ranks(distinct.points.size());
        for (std::int32_t i = 0; i < size_; ++i) ranks[static_cast<std::size_t>(i)] = i;
        // The top levels first, then each subtree below them on a thread of
        // its own: a subtree's slots and nodes are its own alone.
        const int top = std::min(levels_, static_cast<int>(std::bit_width(parts)) - 1);
        build(distinct, ranks, root, 0, top);
        parallel::forEachPart(std::size_t{1} << top, [&](std::size_t part) {
            build(distinct, ranks, (std::int32_t{1} << top) + static_cast<std::int32_t>(part), top, levels_ + 1);
        });
        items_.resize(ranks.size());
        copies_.resize(ranks.size());
        slot_.resize(ranks.size());
        for (std::size_t s = 0; s < ranks.size(); ++s) {
            const auto rank = static_cast<std::size_t>(ranks[s]);
            items_[s].point = distinct.points[rank];
            copies_[s] = distinct.firstCopy[rank];
            slot_[rank] = static_cast<std::int32_t>(s);
        }
    }

    std::int32_t slotOf(std::int32_t rank) const { return slot_[static_cast<std::size_t>(rank)]; }
    Point point(std::int32_t slot) const { return items_[static_cast<std::size_t>(slot)].point; }
    std::int32_t copyOf(std::int32_t slot) const { return copies_[static_cast<std::size_t>(slot)]; }

    // Starts loading what nearest() of slot reads: the queue's order scatters
    // the takes over the points. Always inlined: GCC takes a function of
    // prefetches alone for one without effects and drops its calls.
    [[gnu::always_inline]] void prefetch(std::int32_t slot) const {
        __builtin_prefetch(&items_[static_cast<std::size_t>(slot)]);
    }

    // Starts loading what switching on the point in slot reads first: its
    // own leaf, where it wins the most.
    [[gnu::always_inline]] void prefetchLeaf(std::int32_t slot) const {
        const std::int32_t leaf = leafOf(slot);
        __builtin_prefetch(&nodes_[static_cast<std::size_t>(leaf)]);
        const auto* first = reinterpret_cast<const char*>(items_.data() + begin(leaf, levels_));
        const auto* last = reinterpret_cast<const char*>(items_.data() + begin(leaf + 1, levels_));
        for (const char* line = first; line < last; line += 64) __builtin_prefetch(line);
        __builtin_prefetch(last - 1);
    }

    Hit nearest(std::int32_t slot) const {
        const Key key = items_[static_cast<std::size_t>(slot)].key;
        const auto copy = static_cast<std::int32_t>(key & 0xffffffffu);
        return {key == atCap ? earliest_ : copy, static_cast<std::int32_t>(key >> 32)};
    }

    void switchOn(std::int32_t slot) {
        const std::int32_t copy = copyOf(slot);
        improve(point(slot), copy, root, 0);
        earliest_ = std::min(earliest_, copy);
    }

private:
    static constexpr std::int32_t leafSize = 64;
    static constexpr std::int32_t root = 1;

    // (squared distance, first copy): smaller keys are nearer.
    using Key = std::uint64_t;
    static Key keyOf(std::int32_t sqrdist, std::int32_t copy) {
        return std::uint64_t{static_cast<std::uint32_t>(sqrdist)} << 32 | static_cast<std::uint32_t>(copy);
    }
    // The key of a point that nothing reaches short of the cap: any point
    // that does reach it beats it.
    static constexpr Key atCap = std::uint64_t{static_cast<std::uint32_t>(sqrdistCap)} << 32 | 0xffffffffu;

    struct Node {
        Point low;
        Point high;
        Key most = atCap;  // the largest key of the nearest of its points
    };

    // A distinct point and the key of its nearest switched-on point, which
    // names that point by its first copy.
    struct Item {
        Point point;
        Key key = atCap;
    };

    // The first slot of node v, which lies at the given depth.
    std::int32_t begin(std::int32_t v, int depth) const {
        return static_cast<std::int32_t>((std::int64_t{v - (std::int32_t{1} << depth)} * size_) >> depth);
    }

    // The leaf of slot s: leaf j begins at j m / 2^levels rounded down, so it
    // is the last j with j m < (s + 1) 2^levels.
    std::int32_t leafOf(std::int32_t s) const {
        return (std::int32_t{1} << levels_) +
               static_cast<std::int32_t>((((std::int64_t{s} + 1) << levels_) - 1) / size_);
    }

    // Builds the subtree of node v, which lies at the given depth, down to the
    // depth below (not included).
    void build(const Distinct& distinct, std::vector<std::int32_t>& ranks, std::int32_t v, int depth, int below) {
        if (depth == below) return;
        const std::int32_t first = begin(v, depth);
        const std::int32_t last = begin(v + 1, depth);
        const auto at = [&](std::int32_t s) {
            return distinct.points[static_cast<std::size_t>(ranks[static_cast<std::size_t>(s)])];
        };
        Node& box = nodes_[static_cast<std::size_t>(v)];
        box.low = box.high = at(first);
        for (std::int32_t s = first; s < last; ++s) {
            const Point p = at(s);
            box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y)};
            box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y)};
        }
        if (depth == levels_) return;
        const bool alongX = std::int64_t{box.high.x} - box.low.x >= std::int64_t{box.high.y} - box.low.y;
        const std::int32_t middle = begin(2 * v + 1, depth + 1);
        std::nth_element(ranks.begin() + first, ranks.begin() + middle, ranks.begin() + last,
                         [&distinct, alongX](std::int32_t a, std::int32_t b) {
                             const Point pa = distinct.points[static_cast<std::size_t>(a)];
                             const Point pb = distinct.points[static_cast<std::size_t>(b)];
                             return alongX ? pa.x < pb.x : pa.y < pb.y;
                         });
        build(distinct, ranks, 2 * v, depth + 1, below);
        build(distinct, ranks, 2 * v + 1, depth + 1, below);
    }

    // sqrdist from p to the nearest point of the node's box: no point inside
    // is nearer, and when it is the cap every point inside is at the cap.
    // Worked out here from sqrdist's contract (exact up to the cap, the cap
    // beyond) rather than called, being the switch's inner step; distances
    // between points are always sqrdist's own.
    static std::int32_t bound(Point p, const Node& node) {
        const std::int64_t dx = std::max({std::int64_t{0}, std::int64_t{node.low.x} - p.x, std::int64_t{p.x} - node.high.x});
        const std::int64_t dy = std::max({std::int64_t{0}, std::int64_t{node.low.y} - p.y, std::int64_t{p.y} - node.high.y});
        if (dx > largestExactDifference || dy > largestExactDifference) return sqrdistCap;
        return static_cast<std::int32_t>(std::min<std::int64_t>(dx * dx + dy * dy, sqrdistCap));
    }

    // Makes the switched-on point the nearest of every point below node v
    // that it beats, and brings the node's largest key up to date.
    void improve(Point on, std::int32_t copy, std::int32_t v, int depth) {
        Node& node = nodes_[static_cast<std::size_t>(v)];
        const std::int32_t least = bound(on, node);
        // A point reached only at the cap keeps the shared nearest.
        if (least == sqrdistCap || keyOf(least, copy) >= node.most) return;
        if (depth == levels_) {
            Key most = 0;
            const auto first = items_.begin() + begin(v, depth);
            const auto last = items_.begin() + begin(v + 1, depth);
            for (auto item = first; item != last; ++item) {
                const std::int32_t d = squared(on, item->point);
                const Key key = keyOf(d, copy);
                if (d < sqrdistCap && key < item->key) item->key = key;
                most = std::max(most, item->key);
            }
            node.most = most;
            return;
        }
        improve(on, copy, 2 * v, depth + 1);
        improve(on, copy, 2 * v + 1, depth + 1);
        node.most = std::max(nodes_[static_cast<std::size_t>(2 * v)].most,
                             nodes_[static_cast<std::size_t>(2 * v + 1)].most);
    }

    std::int32_t size_;
    int levels_ = 0;                    // the depth of the leaves
    std::int32_t earliest_ = nowhere;   // the earliest first copy switched on
    std::vector<Node> nodes_;           // by number
    std::vector<Item> items_;           // by slot
    std::vector<std::int32_t> copies_;  // first copies, by slot
    std::vector<std::int32_t> slot_;    // by rank
};

// The tour as a ring of stops in insertion order, with its first stop, its
// weight modulo 2^32 and the stop of each point's first occurrence.
class Ring {
public:
    // The start tour of a then b, given by first copy and point, for input
    // positions from 0 to positions - 1 and room for capacity stops.
    Ring(std::size_t positions, std::size_t capacity, std::int32_t copyA, Point a, std::int32_t copyB, Point b)
        : firstStop_(positions, noone) {
        stops_.reserve(capacity);
        stops_.push_back({a, 1, 1});
        stops_.push_back({b, 0, 0});
        firstStop_[static_cast<std::size_t>(copyA)] = 0;
        firstStop_[static_cast<std::size_t>(copyB)] = 1;
        weight_ = edge(0, 1) + edge(1, 0);
    }

    // Three steps, each a few takes before the next, that start loading what
    // inserting next to the anchor reads, one link of the chain at a time.
    // Always inlined: GCC takes a function of loads and prefetches alone for
    // one without effects and drops its calls.
    [[gnu::always_inline]] void prefetchFirst(std::int32_t anchor) const {
        __builtin_prefetch(&firstStop_[static_cast<std::size_t>(anchor)]);
    }
    [[gnu::always_inline]] void prefetchStop(std::int32_t anchor) const {
        __builtin_prefetch(&stops_[static_cast<std::size_t>(firstStop_[static_cast<std::size_t>(anchor)])]);
    }
    [[gnu::always_inline]] void prefetchSides(std::int32_t anchor) const {
        const Stop& at = stops_[static_cast<std::size_t>(firstStop_[static_cast<std::size_t>(anchor)])];
        __builtin_prefetch(&stops_[static_cast<std::size_t>(at.previous)]);
        __builtin_prefetch(&stops_[static_cast<std::size_t>(at.next)]);
    }

    // Inserts point, whose first copy is copy, just before or after the first
    // occurrence of the anchor, whichever leaves the lighter wrapped weight
    // (before on equal ones). True when the point was not in the tour yet.
    bool insert(std::int32_t copy, Point point, std::int32_t anchor) {
        const std::int32_t at = firstStop_[static_cast<std::size_t>(anchor)];
        const std::int32_t before = stops_[static_cast<std::size_t>(at)].previous;
        const std::int32_t after = stops_[static_cast<std::size_t>(at)].next;
        const auto stop = static_cast<std::int32_t>(stops_.size());
        stops_.push_back({point, noone, noone});
        const std::uint32_t weightBefore = weight_ - edge(before, at) + edge(before, stop) + edge(stop, at);
        const std::uint32_t weightAfter = weight_ - edge(at, after) + edge(at, stop) + edge(stop, after);
        const bool isNew = firstStop_[static_cast<std::size_t>(copy)] == noone;
        if (static_cast<std::int32_t>(weightBefore) <= static_cast<std::int32_t>(weightAfter)) {
            link(before, stop, at);
            if (at == head_) head_ = stop;
            weight_ = weightBefore;
            // A point already in the tour always has itself as anchor.
            if (isNew || copy == anchor) firstStop_[static_cast<std::size_t>(copy)] = stop;
        } else {
            link(at, stop, after);
            weight_ = weightAfter;
            if (isNew) firstStop_[static_cast<std::size_t>(copy)] = stop;
        }
        return isNew;
    }

    // The points in tour order from the first stop. Following the links one
    // at a time waits on memory at every step, so walks from stops spread
    // over the ring go side by side, each up to the start of another: once
    // to measure the stretches, once to copy each to its place.
    Tour points() const {
        const std::size_t size = stops_.size();
        const std::size_t count = std::min(size, walks);
        std::vector<std::int32_t> starts(count);
        std::vector<std::uint8_t> walkFrom(size, noWalk);
        for (std::size_t w = 0; w < count; ++w) {
            starts[w] = static_cast<std::int32_t>(w * size / count);
            walkFrom[static_cast<std::size_t>(starts[w])] = static_cast<std::uint8_t>(w);
        }
        if (walkFrom[static_cast<std::size_t>(head_)] == noWalk) {
            walkFrom[static_cast<std::size_t>(starts[0])] = noWalk;
            starts[0] = head_;
            walkFrom[static_cast<std::size_t>(head_)] = 0;
        }
        std::vector<std::size_t> lengths(count, 0);
        const std::vector<std::uint8_t> then =
            walkAll(starts, walkFrom, [&](std::size_t w, std::int32_t) { ++lengths[w]; });
        std::vector<std::size_t> offsets(count);
        std::size_t offset = 0;
        std::size_t w = walkFrom[static_cast<std::size_t>(head_)];
        do {
            offsets[w] = offset;
            offset += lengths[w];
            w = then[w];
        } while (w != walkFrom[static_cast<std::size_t>(head_)]);
        Tour tour(size);
        walkAll(starts, walkFrom, [&](std::size_t w, std::int32_t stop) {
            tour[offsets[w]++] = stops_[static_cast<std::size_t>(stop)].point;
        });
        return tour;
    }

private:
    struct Stop {
        Point point;
        std::int32_t next;
        std::int32_t previous;
    };

    static constexpr std::size_t walks = 64;
    static constexpr std::uint8_t noWalk = 0xff;
    static_assert(walks < noWalk);

    // Walks from every start at once, one step of each in turn, calling
    // step(walk, stop) at every stop up to the next start. Gives the walk
    // that each one runs into.
    template <class Step>
    std::vector<std::uint8_t> walkAll(const std::vector<std::int32_t>& starts,
                                      const std::vector<std::uint8_t>& walkFrom, const Step& step) const {
        std::vector<std::int32_t> at = starts;
        std::vector<std::uint8_t> then(starts.size());
        std::vector<std::size_t> going(starts.size());
        for (std::size_t w = 0; w < going.size(); ++w) going[w] = w;
        while (!going.empty()) {
            for (std::size_t i = 0; i < going.size();) {
                const std::size_t w = going[i];
                step(w, at[w]);
                at[w] = stops_[static_cast<std::size_t>(at[w])].next;
                then[w] = walkFrom[static_cast<std::size_t>(at[w])];
                if (then[w] != noWalk) {
                    going[i] = going.back();
                    going.pop_back();
                } else {
                    ++i;
                }
            }
        }
        return then;
    }

    std::uint32_t edge(std::int32_t from, std::int32_t to) const {
        return static_cast<std::uint32_t>(
            squared(stops_[static_cast<std::size_t>(from)].point, stops_[static_cast<std::size_t>(to)].point));
    }

    void link(std::int32_t left, std::int32_t stop, std::int32_t right) {
        stops_[static_cast<std::size_t>(left)].next = stop;
        stops_[static_cast<std::size_t>(stop)].previous = left;
        stops_[static_cast<std::size_t>(stop)].next = right;
        stops_[static_cast<std::size_t>(right)].previous = stop;
    }

    std::vector<Stop> stops_;              // in insertion order
    std::vector<std::int32_t> firstStop_;  // by first copy; noone while out
    std::int32_t head_ = 0;
    std::uint32_t weight_ = 0;
};

// A queue entry: the squared distance to the recorded tour point, and the
// outside point by slot. The recorded point itself is kept only for the
// start queue's entries. A re-queued entry's recorded point is its nearest
// tour point as it was, still in the tour, and it is taken only once the
// start queue is used up, when it stands first: so only a strictly nearer
// nearest moves it, since one as near with an earlier first copy would be
// re-queued at the same distance, stand first again and go in beside that
// nearest at once, which is where it goes in now.
struct Entry {
    std::int32_t sqrdist;
    std::int32_t outside;
};

// The re-queued entries: the one with the largest squared distance, the
// newest among equal ones, stands first. A radix heap: nothing is taken from
// it until the sorted start queue is used up, and from then on every new
// entry is strictly nearer than the first one, so each entry only moves down
// through at most 32 buckets, and the bucket of the first distance never
// gains a new entry once it has been formed.
class Requeued {
public:
    Requeued() { least_.fill(noKey); }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void push(const Entry& entry) {
        put(entry);
        ++size_;
    }

    // The first entry; the heap must not be empty.
    const Entry& top() {
        settle();
        return buckets_[0].back();
    }

    // The entry that stands ahead places after the first, when already known:
    // null when it is not.
    const Entry* ahead(std::size_t places) const {
        const std::vector<Entry>& first = buckets_[0];
        return places < first.size() ? &first[first.size() - 1 - places] : nullptr;
    }

    void pop() {
        settle();
        buckets_[0].pop_back();
        --size_;
    }

    // Fills the first bucket with every entry of the smallest key, the
    // newest last, unless it holds some already; true when it had to. The
    // heap must not be empty. Every bucket stays in push order: the entries
    // moved are in order and go to buckets that were empty.
    bool settle() {
        if (!buckets_[0].empty()) return false;
        std::size_t from = 1;
        while (buckets_[from].empty()) ++from;
        // Every entry moves to a lower bucket, so the bucket is read in place
        // and keeps its room for later entries, unless it holds far more room
        // than the heap has entries.
        std::vector<Entry>& moving = buckets_[from];
        last_ = least_[from];
        least_[from] = noKey;
        for (const Entry& entry : moving) put(entry);
        moving.clear();
        if (moving.capacity() > size_) moving.shrink_to_fit();
        return true;
    }

private:
    // Farther entries get smaller keys.
    static std::uint32_t keyOf(const Entry& entry) { return static_cast<std::uint32_t>(sqrdistCap - entry.sqrdist); }

    void put(const Entry& entry) {
        const std::uint32_t key = keyOf(entry);
        const std::size_t bucket = key == last_ ? 0 : static_cast<std::size_t>(32 - std::countl_zero(key ^ last_));
        buckets_[bucket].push_back(entry);
        least_[bucket] = std::min(least_[bucket], key);
    }

    static constexpr std::uint32_t noKey = std::numeric_limits<std::uint32_t>::max();

    std::array<std::vector<Entry>, 33> buckets_;
    // The smallest key in each bucket, kept as entries come in, so that
    // settling needs one pass over the entries it moves.
    std::array<std::uint32_t, 33> least_;
    std::uint32_t last_ = 0;
    std::size_t size_ = 0;
};


// --- The outside-point queue ---

// The start tour: its two points, a then b, their slots and first copies.
struct StartTour {
    Point a;
    Point b;
    std::int32_t slotA;
    std::int32_t slotB;
    std::int32_t copyA;
    std::int32_t copyB;
};

// A start entry packed as two integers ordered as the entries are:
// (squared distance, recorded start point, outside point).
struct StartEntry {
    std::uint64_t high;  // squared distance, whether it records the later start point in point order, x
    std::uint64_t low;   // y, slot

    bool operator<(const StartEntry& other) const {
        return high != other.high ? high < other.high : low < other.low;
    }
    std::int32_t sqrdist() const { return static_cast<std::int32_t>(high >> 33); }
    bool recordsLater() const { return (high >> 32 & 1) != 0; }
    Entry entry() const { return {sqrdist(), static_cast<std::int32_t>(low & 0xffffffffu)}; }
};

// A taken entry, with the first copy of its recorded tour point where that
// is kept (start entries) and noone where it is not (re-queued entries).
struct Taken {
    Entry entry;
    std::int32_t recorded;

    // Whether its recorded tour point is no longer its nearest.
    bool moved(const TourIndex::Hit& nearest) const {
        return nearest.sqrdist < entry.sqrdist || (recorded != noone && nearest.copy != recorded);
    }
};

// The queue of outside points: the sorted start entries not yet taken, then
// the re-queued ones.
class OutsideQueue {
public:
    // The start entries of every input point equal to neither start point,
    // sorted in the given number of parts.
    OutsideQueue(const std::vector<Point>& points, const Distinct& distinct, const TourIndex& index,
                 const StartTour& start, std::size_t parts)
        : copyA_(start.copyA), copyB_(start.copyB), aFirst_(start.a < start.b) {
        sorted_.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point p = points[i];
            if (p == start.a || p == start.b) continue;
            const std::int32_t toA = squared(start.a, p);
            const std::int32_t toB = squared(start.b, p);
            const bool recordsA = toA <= toB;
            const bool later = recordsA != aFirst_;
            sorted_.push_back({std::uint64_t{static_cast<std::uint32_t>(recordsA ? toA : toB)} << 33 |
                                   std::uint64_t{later} << 32 | biased(p.x),
                               biased(p.y) << 32 | static_cast<std::uint32_t>(index.slotOf(distinct.rankAt[i]))});
        }
        parallel::sortInParts(sorted_, parts);
    }

    bool empty() const { return next_ == sorted_.size() && requeued_.empty(); }
    std::size_t size() const { return sorted_.size() - next_ + requeued_.size(); }

    // True when the re-queued entries are being taken and their next run of
    // equal keys has just been formed, so that no earlier take knew it.
    bool formsRun() { return next_ >= sorted_.size() && requeued_.settle(); }

    // The entry that stands places after the first, when already known.
    std::optional<Entry> ahead(std::size_t places) const {
        if (next_ < sorted_.size()) {
            if (next_ + places < sorted_.size()) return sorted_[next_ + places].entry();
            return std::nullopt;
        }
        if (const Entry* later = requeued_.ahead(places)) return *later;
        return std::nullopt;
    }

    // Takes the first entry; the queue must not be empty.
    Taken take() {
        if (next_ < sorted_.size()) {
            const StartEntry& first = sorted_[next_++];
            return {first.entry(), first.recordsLater() != aFirst_ ? copyA_ : copyB_};
        }
        const Taken taken{requeued_.top(), noone};
        requeued_.pop();
        return taken;
    }

    // Whether an entry at this squared distance, re-queued now, would stand
    // first: only strictly farther entries are passed over.
    bool wouldStandFirst(std::int32_t sqrdist) {
        if (next_ < sorted_.size()) return sorted_[next_].sqrdist() <= sqrdist;
        return requeued_.empty() || requeued_.top().sqrdist <= sqrdist;
    }

    void requeue(const Entry& entry) { requeued_.push(entry); }

private:
    std::vector<StartEntry> sorted_;
    std::size_t next_ = 0;  // the first start entry not yet taken
    Requeued requeued_;
    std::int32_t copyA_;
    std::int32_t copyB_;
    bool aFirst_;  // whether a comes before b in point order
};

// --- The loop ---

// How many takes ahead a take's memory is asked for.
constexpr std::size_t lookahead = 8;

// The anchor of an entry likely to go in: one whose nearest is still as near
// as recorded is likely to go in, beside that nearest.
std::optional<std::int32_t> likelyAnchor(const TourIndex& index, const Entry& entry) {
    const TourIndex::Hit nearest = index.nearest(entry.outside);
    if (nearest.sqrdist == entry.sqrdist) return nearest.copy;
    return std::nullopt;
}

// The prefetch schedule. The queue's order scatters the takes over memory,
// so each take asks early for what later ones read, a step at a time, so
// that they do not wait on memory one after the other: a point's nearest
// eight takes ahead; for a point likely to go in, its anchor's first stop
// and the leaf it improves four ahead, that stop two ahead, its neighbours
// one ahead. A new run of the heap has its first entries asked for at once,
// since no earlier take knew them. Always inlined, as the prefetches are.
[[gnu::always_inline]] inline void askAhead(OutsideQueue& queue, const TourIndex& index, const Ring& ring) {
    if (queue.formsRun()) {
        for (std::size_t places = 1; places < lookahead; ++places) {
            if (const auto later = queue.ahead(places)) index.prefetch(later->outside);
        }
    }
    if (const auto later = queue.ahead(lookahead)) index.prefetch(later->outside);
    if (const auto later = queue.ahead(lookahead / 2)) {
        if (const auto anchor = likelyAnchor(index, *later)) {
            ring.prefetchFirst(*anchor);
            index.prefetchLeaf(later->outside);
        }
    }
    if (const auto later = queue.ahead(lookahead / 4)) {
        if (const auto anchor = likelyAnchor(index, *later)) ring.prefetchStop(*anchor);
    }
    if (const auto later = queue.ahead(1)) {
        if (const auto anchor = likelyAnchor(index, *later)) ring.prefetchSides(*anchor);
    }
}

}  // namespace

Tour fastGrow(const std::vector<Point>& points, std::size_t parts) {
    if (points.size() < 2) return points;
    const Distinct distinct = distinctOf(points, parts);
    const StartPair pair = startPair(points, distinct);
    const std::int32_t rankA = distinct.rankAt[static_cast<std::size_t>(pair.first)];
    const std::int32_t rankB = distinct.rankAt[static_cast<std::size_t>(pair.second)];
    const Point a = points[static_cast<std::size_t>(pair.first)];
    const Point b = points[static_cast<std::size_t>(pair.second)];
    if (rankA == rankB) return {a, b};

    TourIndex index(distinct, parts);
    const std::int32_t slotA = index.slotOf(rankA);
    const std::int32_t slotB = index.slotOf(rankB);
    const StartTour start{a, b, slotA, slotB, index.copyOf(slotA), index.copyOf(slotB)};
    OutsideQueue queue(points, distinct, index, start, parts);
    index.switchOn(start.slotA);
    index.switchOn(start.slotB);
    Ring ring(points.size(), queue.size() + 2, start.copyA, a, start.copyB, b);

    while (!queue.empty()) {
        askAhead(queue, index, ring);
        const Taken taken = queue.take();
        const std::int32_t outside = taken.entry.outside;
        const TourIndex::Hit nearest = index.nearest(outside);
        // Re-queued where it would stand first, it would be taken next with
        // nothing changed and go in there: it goes in now.
        if (taken.moved(nearest) && !queue.wouldStandFirst(nearest.sqrdist)) {
            queue.requeue({nearest.sqrdist, outside});
            continue;
        }
        if (ring.insert(index.copyOf(outside), index.point(outside), nearest.copy)) index.switchOn(outside);
    }
    return ring.points();
}

}  // namespace Insertion
