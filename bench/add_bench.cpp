// Times the adding step of a tour length on its own: N fixed-seed distances
// of points within +-10^6 (as cyclecost meets them), summed in order with the
// x87 step and with the filtered add, and for scale with the plain double
// add (rounded once, the floor: each sum waits for the one before), best of
// five rounds each. Prints the nanoseconds an edge of each, how many sums
// round twice otherwise than once, and whether the two exact totals agree
// to the bit. Usage: add_bench [N]   (default 10^7)
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "point/Extended.hpp"
#include "point/Point.hpp"

namespace {

std::vector<double> tourDistances(std::size_t n) {
    std::mt19937_64 random(20261230);
    const auto coordinate = [&random] { return static_cast<std::int32_t>(random() % 2000001) - 1000000; };
    std::vector<double> distances(n);
    Point previous{coordinate(), coordinate()};
    for (double& d : distances) {
        const Point next{coordinate(), coordinate()};
        d = dist(previous, next);
        previous = next;
    }
    return distances;
}

// The best seconds of five rounds of summing, and the sum.
template <class Add>
std::pair<double, double> timed(const std::vector<double>& distances, Add add) {
    double best = 1e9;
    double sum = 0.0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        sum = 0.0;
        for (const double d : distances) sum = add(d, sum);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return {best, sum};
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::vector<double> distances = tourDistances(n);
    const auto [x87, x87Sum] = timed(distances, [](double a, double b) { return extended::addTwice(a, b); });
    const auto [filtered, filteredSum] = timed(distances, [](double a, double b) { return extended::add(a, b); });
    const auto [plain, plainSum] = timed(distances, [](double a, double b) { return a + b; });
    std::size_t fallbacks = 0;
    double sum = 0.0;
    for (const double d : distances) {
        const double twice = extended::addTwice(d, sum);
        fallbacks += twice != d + sum;
        sum = twice;
    }
    const auto perEdge = [n](double seconds) { return seconds / static_cast<double>(n) * 1e9; };
    std::printf("%zu edges: x87 step %.2f ns/edge, filtered add %.2f ns/edge (%.1f times as fast), plain add %.2f "
                "ns/edge; sums rounded otherwise than once: %zu; totals %s (the plain one %s)\n",
                n, perEdge(x87), perEdge(filtered), x87 / filtered, perEdge(plain),
                fallbacks, std::bit_cast<std::uint64_t>(x87Sum) == std::bit_cast<std::uint64_t>(filteredSum) ? "agree" : "DIFFER",
                plainSum == x87Sum ? "the same" : "off");
}
