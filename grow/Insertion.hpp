#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "point/Failure.hpp"
#include "point/PointText.hpp"

// The insertion tour builder: from the two points farthest apart, every other
// point goes in beside its nearest tour point, on the side that keeps the
// closed tour's sum of squared edge lengths smaller. Every decision is made on
// the signed 32-bit squared distance of Point.hpp: exact while two points lie
// within 32767 of each other in each axis, saturating at 2^31 - 1 beyond.
// Nothing is kept between calls; every failure throws Failure with a fixed
// text of message::.

namespace Insertion {

// Points in visiting order, closed by the edge from the last back to the first.
using Tour = std::vector<Point>;

// A point and every input point by ascending squared distance from it (ties
// in input order), without the first of them (normally the point itself).
struct NeighbourEntry {
    Point point;
    std::vector<Point> neighbours;
};
// One entry per input point, in input order.
using NeighbourTable = std::vector<NeighbourEntry>;

// A point outside the tour, the tour point nearest to it when the entry was
// made and their squared distance; ordered field by field.
struct QueueEntry {
    std::int32_t sqrdist;
    Point tour;
    Point outside;

    friend bool operator==(const QueueEntry&, const QueueEntry&) = default;
    friend auto operator<=>(const QueueEntry&, const QueueEntry&) = default;
};
// The outside points; the front (index 0) is taken next.
using NonTourQueue = std::vector<QueueEntry>;

// An equality test for the generic forms: the element type's equality and its
// inequality, each a callable on two elements. Like the generic forms below,
// it is offered to callers, not dead code: the module itself uses it only as
// pointEquality.
template <class Equal, class Unequal>
struct EqualityTest {
    Equal equal;
    Unequal unequal;
};
template <class Equal, class Unequal>
EqualityTest(Equal, Unequal) -> EqualityTest<Equal, Unequal>;

// --- Driver and insertion loop ---

// The tour over points; the same as grow(points).
Tour insertion(const std::vector<Point>& points);

// The tour over points: the two start points, then every point equal to
// neither of them, each inserted once. Fewer than two points come back as
// they are (the empty tour, the one-point tour). Never fails.
Tour grow(const std::vector<Point>& points);

// The reference road of grow, allnnEval -> startTour -> nonTour -> growIter,
// step by step as plain as it reads; a faster engine must give the same tour
// for every input. Same contract as grow.
Tour plainGrow(const std::vector<Point>& points);

// Takes queue entries from the front until none is left: a point whose
// recorded tour point is still its nearest goes in there (tourInsert), any
// other goes back with its nearest (nonTourpqUpdate). Throws as
// nearestTourNeighbor and tourInsert do.
Tour growIter(Tour tour, const NeighbourTable& table, NonTourQueue queue);

// The first point of the list of the first entry for p that equals a tour
// point. Throws Failure(message::tableLookup) when no entry's point equals p,
// Failure(message::emptyFirst) when no point of its list is in the tour.
Point nearestTourNeighbor(Point p, const Tour& tour, const NeighbourTable& table);

// nearestTourNeighbor over any key and element types: keys compared by
// keyTest.equal, list elements with the sequence's by elementTest.equal.
// Throws as the point form does. Offered to callers; the module calls it
// nowhere.
template <class KeyTest, class ElementTest, class Key, class Element>
Element nearestTourNeighbor(const KeyTest& keyTest, const ElementTest& elementTest, const Key& key,
                            const std::vector<Element>& sequence,
                            const std::vector<std::pair<Key, std::vector<Element>>>& table);

// --- Neighbour table ---

// The neighbour table of points: never fails; empty for no point.
NeighbourTable allnnEval(const std::vector<Point>& points);

// sqrdist(source, p) against sqrdist(source, q), both worked out every call.
std::strong_ordering distsrc(Point source, Point p, Point q);

// True when every list holds one point fewer than the table has entries;
// looks at lengths only.
bool allnnOK(const NeighbourTable& table);

// --- Start tour ---

// The start pair: of the candidates (entry point, last point of its list),
// the one with the largest squared distance, the latest on a tie. Throws
// Failure(message::emptyMaximum) for an empty table and
// Failure(message::emptyLast) when a list it reads is empty.
Tour startTour(const NeighbourTable& table);

// The squared distance within pair1 against the one within pair2.
std::strong_ordering distcmp(std::pair<Point, Point> pair1, std::pair<Point, Point> pair2);

// True when no point lies farther from either start point than they lie from
// each other. Throws Failure(message::startTourOKStart) unless start holds
// exactly two points, before any point is looked at.
bool startTourOK(const Tour& start, const std::vector<Point>& points);

// --- Outside-point queue ---

// The sorted queue of every point equal to neither start point, each
// recording the nearer start point (the first on a tie). Throws
// Failure(message::nonTourStart) unless start holds exactly two points.
NonTourQueue nonTour(const std::vector<Point>& points, const Tour& start);

// The entry of p recording the nearer of a and b (a on a tie).
QueueEntry tourNeighbor(Point a, Point b, Point p);

// queue with the entry (sqrdist(n, p), n, p) placed before the first entry
// whose squared distance is not greater than its own (last when none is).
NonTourQueue nonTourpqUpdate(std::pair<Point, Point> tourAndOutside, NonTourQueue queue);

// --- Tour insertion and tour weight ---

// Both coordinates equal.
bool pointEq(Point p, Point q);
// Not pointEq.
bool pointNe(Point p, Point q);
// The point equality as an equality test for the generic forms.
inline constexpr EqualityTest pointEquality{&pointEq, &pointNe};

// tour with point before or after the first point equal to anchor, whichever
// weighs less by tourWeight (before on equal weights). Throws
// Failure(message::emptyFirst) when no tour point equals anchor.
Tour tourInsert(Point point, Point anchor, const Tour& tour);

// tour with point just before the first point equal to anchor; appended when
// none is. Never fails.
Tour tourInsertBefore(Point point, Point anchor, const Tour& tour);

// tour with point just after the first point equal to anchor. Throws
// Failure(message::emptyFirst) when none is.
Tour tourInsertAfter(Point point, Point anchor, const Tour& tour);

// tourInsertBefore over any element type, finding the anchor with
// test.unequal(element, anchor). Offered to callers; in the module only the
// point form calls it.
template <class Test, class Element>
std::vector<Element> tourInsertBefore(const Test& test, const Element& element, const Element& anchor,
                                      const std::vector<Element>& list);

// tourInsertAfter over any element type, finding the anchor with
// test.unequal(element, anchor); the list's own element stays in its place.
// Offered to callers; in the module only the point form calls it.
template <class Test, class Element>
std::vector<Element> tourInsertAfter(const Test& test, const Element& element, const Element& anchor,
                                     const std::vector<Element>& list);

// The sum of sqrdist over the closed tour's edges, wrapped to signed 32 bits;
// 0 for the empty tour. Never fails.
std::int32_t tourWeight(const Tour& tour);

// --- Definitions of the generic forms ---

namespace detail {

// The index of the first element for which test.unequal(element, anchor) is
// false; list.size() when there is none.
template <class Test, class Element>
std::size_t anchorPosition(const Test& test, const Element& anchor, const std::vector<Element>& list) {
    std::size_t position = 0;
    while (position < list.size() && test.unequal(list[position], anchor)) ++position;
    return position;
}

// list with element inserted at position.
template <class Element>
std::vector<Element> insertedAt(const std::vector<Element>& list, std::size_t position,
                                const Element& element) {
    std::vector<Element> result;
    result.reserve(list.size() + 1);
    result.insert(result.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(position));
    result.push_back(element);
    result.insert(result.end(), list.begin() + static_cast<std::ptrdiff_t>(position), list.end());
    return result;
}

// The lookup of both forms of nearestTourNeighbor, over any table whose
// entries give their key and list through keyOf and listOf.
template <class KeyTest, class ElementTest, class Key, class Element, class Table, class KeyOf,
          class ListOf>
Element nearestIn(const KeyTest& keyTest, const ElementTest& elementTest, const Key& key,
                  const std::vector<Element>& sequence, const Table& table, KeyOf keyOf, ListOf listOf) {
    for (const auto& entry : table) {
        if (!keyTest.equal(keyOf(entry), key)) continue;
        for (const Element& candidate : listOf(entry)) {
            for (const Element& member : sequence) {
                if (elementTest.equal(candidate, member)) return candidate;
            }
        }
        throw Failure(message::emptyFirst);
    }
    throw Failure(message::tableLookup);
}

}  // namespace detail

template <class KeyTest, class ElementTest, class Key, class Element>
Element nearestTourNeighbor(const KeyTest& keyTest, const ElementTest& elementTest, const Key& key,
                            const std::vector<Element>& sequence,
                            const std::vector<std::pair<Key, std::vector<Element>>>& table) {
    return detail::nearestIn(
        keyTest, elementTest, key, sequence, table,
        [](const auto& entry) -> const Key& { return entry.first; },
        [](const auto& entry) -> const std::vector<Element>& { return entry.second; });
}

template <class Test, class Element>
std::vector<Element> tourInsertBefore(const Test& test, const Element& element, const Element& anchor,
                                      const std::vector<Element>& list) {
    return detail::insertedAt(list, detail::anchorPosition(test, anchor, list), element);
}

template <class Test, class Element>
std::vector<Element> tourInsertAfter(const Test& test, const Element& element, const Element& anchor,
                                     const std::vector<Element>& list) {
    const std::size_t position = detail::anchorPosition(test, anchor, list);
    if (position == list.size()) throw Failure(message::emptyFirst);
    return detail::insertedAt(list, position + 1, element);
}

}  // namespace Insertion
