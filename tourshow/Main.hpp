#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "point/PointText.hpp"

// The viewer's own names, apart from the module Point's, so that a program
// may link both.
namespace tourshow {

// Reads standard input to its end and gives one deferred point per line, the
// lines already read (most recent first) coming first. Parses nothing.
PointList readPoints(const std::vector<std::string>& linesAlreadyRead);

// The tour closed for drawing: the points followed by the first of them once
// more. Building it reads no point.
class ClosedList {
public:
    explicit ClosedList(PointList points) : points_(std::move(points)) {}

    // n + 1 for n points.
    std::size_t size() const { return points_.size() + 1; }

    // Every element in order. Throws Failure(message::noParse) for a line
    // that is not point text, Failure(message::emptyFirst) for the closing
    // element of an empty list.
    std::vector<Point> read() const;

private:
    PointList points_;
};

// Shows the closed tour scaled into the 980 by 680 drawing area of a window
// titled "TSP Tour Window", under the caption "TSP Tour", until a key is
// pressed and released there or the window is closed. Throws Failure only
// when the display cannot be opened; every later failure is written to
// standard output.
void poly(const ClosedList& closed);

}  // namespace tourshow
