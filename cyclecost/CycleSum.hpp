#pragma once

#include "point/PointText.hpp"

// Length of the closed tour through the points in list order: starting from
// positive zero, the distance of each edge (previous point, point) over the
// list rotated by one place, the closing edge last, each added to the running
// sum with two roundings (a 64-bit significand, then a double). Reads every
// point, so a malformed line throws Failure(message::noParse); an empty list
// throws Failure(message::cyclesumEmpty) without reading a line.
double cyclesum(const PointList& points);
