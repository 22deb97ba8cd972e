#include "tourshow/Main.hpp"

#include "point/Failure.hpp"
#include "tourshow/MapToWindow.hpp"
#include "tourshow/Window.hpp"

namespace tourshow {

PointList readPoints(const std::vector<std::string>& linesAlreadyRead) {
    return readPointText(linesAlreadyRead);
}

std::vector<Point> ClosedList::read() const {
    // Room for the closing point too, so that a tour of millions is not
    // copied once more to append it.
    std::vector<Point> points;
    points.reserve(size());
    points.insert(points.end(), points_.begin(), points_.end());
    if (points.empty()) throw Failure(message::emptyFirst);
    points.push_back(points.front());
    return points;
}

void poly(const ClosedList& closed) {
    graphics::runGraphics([&](graphics::Graphics& g) {
        graphics::withWindow_(g, "TSP Tour Window", {1000, 700}, [&](graphics::Window& w) {
            graphics::drawInWindow(w, graphics::text({100, 100}, "TSP Tour"));
            // Every point is read, and the window points worked out, when
            // the tour is first drawn: at the window's first exposure.
            graphics::drawInWindow(w, graphics::polyline([&] { return mapToWindow({980, 680}, closed.read()); }));
            graphics::getKey(w);
        });
    });
}

}  // namespace tourshow

int main(int, char** argv) {
    return runProgram(argv[0], [] { tourshow::poly(tourshow::ClosedList(tourshow::readPoints({}))); });
}
