// Times one tour build: `insertion_bench insertion|plain N` on N fixed-seed
// uniform points of [0, 20000]^2, or `insertion_bench insertion|plain -` on the
// point text of standard input. Prints the road, the point count, the
// seconds of the build alone and the tour's wrapped weight, on one line.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "grow/Insertion.hpp"
#include "point/Point.hpp"

namespace {

std::vector<Point> uniformPoints(std::size_t n) {
    std::mt19937_64 random(20261221);
    std::vector<Point> points(n);
    for (Point& p : points) {
        p.x = static_cast<std::int32_t>(random() % 20001);
        p.y = static_cast<std::int32_t>(random() % 20001);
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: insertion_bench insertion|plain N|-\n");
        return 2;
    }
    try {
        const std::string_view road = argv[1];
        const std::string_view size = argv[2];
        const std::vector<Point> points =
            size == "-" ? readAll(readIntPts({})) : uniformPoints(std::strtoull(argv[2], nullptr, 10));
        const auto start = std::chrono::steady_clock::now();
        const Insertion::Tour tour = road == "plain" ? Insertion::plainGrow(points) : Insertion::insertion(points);
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        std::printf("%s %zu %.6f %d\n", road == "plain" ? "plain" : "insertion", points.size(), seconds.count(),
                    Insertion::tourWeight(tour));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "insertion_bench: %s\n", failure.what());
        return 1;
    }
}
