#pragma once

#include <cstddef>

#include "point/PointText.hpp"

// Length of the closed tour through the points in list order: starting from
// positive zero, the distance of each edge (previous point, point) over the
// list rotated by one place, the closing edge last, each added to the running
// sum with two roundings (a 64-bit significand, then a double). Reads every
// point, so a malformed line throws Failure(message::noParse); an empty list
// throws Failure(message::cyclesumEmpty) without reading a line.
double cyclesum(const PointList& points);

// cyclesum worked in the given number of parts (threads, at least one): the
// same sum and the same failures for every number. cyclesum takes as many as
// the machine and the list's length are worth.
double cyclesumInParts(const PointList& points, std::size_t parts);
