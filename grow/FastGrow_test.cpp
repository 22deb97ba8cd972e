#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "grow/FastGrow.hpp"
#include "grow/Insertion_test.hpp"

using namespace Insertion;

namespace {

constexpr std::int32_t lo = -2147483647 - 1;
constexpr std::int32_t hi = 2147483647;

using Random = std::mt19937_64;
using Points = std::vector<Point>;

// A whole number from 0 to bound - 1.
std::int32_t below(Random& random, std::int64_t bound) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(bound));
}

// The part counts every test runs the fast builder at, whatever the machine
// has: its sorts and its tree's build split in that many.
constexpr std::size_t partCounts[] = {1, 2, 3, 8};

void expectSameTour(const Points& points) {
    const Tour plain = plainGrow(points);
    for (const std::size_t parts : partCounts) {
        ASSERT_EQ(fastGrow(points, parts), plain) << parts << " parts";
    }
}

// The lattice points at squared distance r2 from (cx, cy).
Points lattice(std::int32_t cx, std::int32_t cy, std::int32_t r2) {
    Points ring;
    for (std::int32_t x = 0; x * x <= r2; ++x) {
        for (std::int32_t y = 0; x * x + y * y <= r2; ++y) {
            if (x * x + y * y != r2) continue;
            for (const Point p : Points{{x, y}, {-x, y}, {x, -y}, {-x, -y}}) {
                const Point q{cx + p.x, cy + p.y};
                if (std::find(ring.begin(), ring.end(), q) == ring.end()) ring.push_back(q);
            }
        }
    }
    return ring;
}

// n points drawn from pool, with repetition.
Points drawn(Random& random, const Points& pool, std::int32_t n) {
    Points points;
    for (std::int32_t i = 0; i < n; ++i) points.push_back(pool[static_cast<std::size_t>(below(random, std::ssize(pool)))]);
    return points;
}

struct Family {
    const char* name;
    // Points of one case: random sizes, many ties and copies.
    std::function<Points(Random&)> points;
};

// Each family leans on one tie rule or one range of sqrdist.
const Family families[] = {
    {"SmallGrid",
     [](Random& random) {
         const std::int32_t side = 2 + below(random, 6);
         Points points(static_cast<std::size_t>(below(random, 40)));
         for (Point& p : points) p = {below(random, side), below(random, side)};
         return points;
     }},
    {"FewValuesRepeated",
     [](Random& random) {
         Points pool(static_cast<std::size_t>(2 + below(random, 4)));
         for (Point& p : pool) p = {below(random, 41) - 20, below(random, 41) - 20};
         return drawn(random, pool, below(random, 30));
     }},
    {"Collinear",
     [](Random& random) {
         const Point step{below(random, 7) - 3, below(random, 7) - 3};
         Points points(static_cast<std::size_t>(below(random, 30)));
         for (Point& p : points) {
             const std::int32_t t = below(random, 12);
             p = {5 + t * step.x, -2 + t * step.y};
         }
         return points;
     }},
    {"RingsAroundACentre",
     [](Random& random) {
         // 12, 20 and 36 lattice points: every pair of a ring ties with its
         // mirror images.
         const std::int32_t r2[] = {25, 625, 4225};
         Points pool = lattice(3, -4, r2[below(random, 3)]);
         if (below(random, 2) == 0) {
             const Points inner = lattice(3, -4, 25);
             pool.insert(pool.end(), inner.begin(), inner.end());
         }
         pool.push_back({3, -4});
         return drawn(random, pool, below(random, 40));
     }},
    {"OnTheBisectorOfTheStartPair",
     [](Random& random) {
         // Everything but the two ends lies as far from one as from the other.
         const std::int32_t k = 1 + below(random, 9);
         Points points{{-k, 0}, {k, 0}};
         const std::int32_t extra = below(random, 25);
         for (std::int32_t i = 0; i < extra; ++i) {
             const std::int32_t x = below(random, 3) == 0 ? below(random, k) : 0;
             const std::int32_t y = below(random, 2 * k + 1) - k;
             points.push_back({x, y});
             if (x != 0) points.push_back({-x, y});
         }
         std::shuffle(points.begin(), points.end(), random);
         return points;
     }},
    {"WrappingWeights",
     [](Random& random) {
         // Edges of up to 2 * 32767^2 in clusters at the corners: sums pass
         // 2^31 and wrap, so the lighter side is decided on wrapped values.
         Points points(static_cast<std::size_t>(below(random, 40)));
         for (Point& p : points) {
             p = {below(random, 2) * 32767 + below(random, 200) * (below(random, 2) == 0 ? 1 : -1),
                  below(random, 2) * 32767 + below(random, 200) * (below(random, 2) == 0 ? 1 : -1)};
         }
         return points;
     }},
    {"FarBeyondTheExactRange",
     [](Random& random) {
         // Near the corners of the 32-bit plane and near the origin: almost
         // every pair ties at the cap.
         const std::int32_t near[] = {lo, lo + 1, -3, -1, 0, 1, 2, hi - 1, hi};
         Points points(static_cast<std::size_t>(below(random, 40)));
         for (Point& p : points) p = {near[below(random, 9)], near[below(random, 9)]};
         return points;
     }},
    {"AcrossTheCap",
     [](Random& random) {
         // Coordinates at which squared distances just fit or just pass
         // 2^31 - 1, spanning less than twice 46340 so that the start pair's
         // ends are tried one by one against the hull.
         const std::int32_t edge[] = {0, 1, 13107, 23170, 32767, 32768, 46340, 46341, 60000, 92680};
         Points points(static_cast<std::size_t>(below(random, 40)));
         for (Point& p : points) p = {edge[below(random, 10)], edge[below(random, 10)] + below(random, 2)};
         return points;
     }},
    {"LensBetweenFarEnds",
     [](Random& random) {
         // The ends lie past the cap from each other, the rest within it of
         // both, and come last: the start pair is found behind all of them.
         Points points{{0, 0}, {46340, 46340}};
         if (below(random, 2) == 0) points.push_back({46340, 0});
         const std::int32_t extra = below(random, 30);
         for (std::int32_t i = 0; i < extra; ++i) {
             points.push_back({23170 + below(random, 2001) - 1000, 23170 + below(random, 2001) - 1000});
         }
         return points;
     }},
    {"MixedScales",
     [](Random& random) {
         Points points(static_cast<std::size_t>(below(random, 40)));
         for (Point& p : points) {
             const std::int64_t spans[] = {3, 100, 50000, 4294967296};
             const std::int64_t span = spans[below(random, 4)];
             p = {static_cast<std::int32_t>(below(random, span) - span / 2),
                  static_cast<std::int32_t>(below(random, span) - span / 2)};
         }
         return points;
     }},
};

void PrintTo(const Family& family, std::ostream* out) {
    *out << family.name;
}

class FastGrowAgainstPlain : public testing::TestWithParam<Family> {};

TEST_P(FastGrowAgainstPlain, SameTourOnSeededInputs) {
    for (std::uint64_t seed = 1; seed <= 600; ++seed) {
        Random random(seed);
        const Points points = GetParam().points(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testing::PrintToString(points));
        expectSameTour(points);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FastGrowAgainstPlain, testing::ValuesIn(families),
                         [](const testing::TestParamInfo<Family>& info) { return info.param.name; });

TEST(FastGrow, SameTourOnLargerInputs) {
    // Long re-queue chains and trees of several levels, whose subtrees a
    // point going in passes by; the plain road is cubic here.
    for (const Family& family : families) {
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            Random random(seed);
            Points points;
            while (points.size() < 400) {
                const Points more = family.points(random);
                points.insert(points.end(), more.begin(), more.end());
            }
            SCOPED_TRACE(std::string(family.name) + ", seed " + std::to_string(seed));
            expectSameTour(points);
        }
    }
}

TEST(FastGrow, SameTourWhenTheTreeIsBuiltInParts) {
    // Too many points for the plain road, and over 2^18 distinct ones, so
    // that every split of the sorts and the tree is tried on a deep tree:
    // each part count must give the one-part tour. No reference runs at this
    // size, so the one-part tour is pinned by its weight and a hash of its
    // points, as an earlier road that searched the tree at every take gave
    // them.
    Random random(20261221);
    Points points(300000);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i >= 250000 && i < 280000) {
            points[i] = points[static_cast<std::size_t>(below(random, 250000))];
        } else if (i >= 280000) {
            points[i] = {below(random, 2000000001) - 1000000000, below(random, 2000000001) - 1000000000};
        } else {
            points[i] = {below(random, 20001), below(random, 20001)};
        }
    }
    std::shuffle(points.begin(), points.end(), random);
    const Tour tour = fastGrow(points, 1);
    std::uint64_t hash = 14695981039346656037u;
    for (const Point p : tour) {
        for (const std::int32_t c : {p.x, p.y}) hash = (hash ^ static_cast<std::uint32_t>(c)) * 1099511628211u;
    }
    EXPECT_EQ(tour.size(), points.size());
    EXPECT_EQ(tourWeight(tour), 1328322158);
    EXPECT_EQ(hash, 2271689653500895381u);
    for (const std::size_t parts : partCounts) {
        EXPECT_EQ(fastGrow(points, parts), tour) << parts << " parts";
    }
}

TEST(FastGrow, SmallAndDegenerateInputs) {
    const Points cases[] = {
        {},
        {{3, 4}},
        {{1, 2}, {4, 6}},
        {{7, 7}, {7, 7}, {7, 7}},
        {{0, 0}, {0, 0}, {5, 0}},
        {{0, 0}, {3, 4}, {3, 4}, {0, 0}},
        {{1, 1}, {2, 2}, {1, 1}},
        {{0, 0}, {10, 0}, {3, 0}, {3, 0}},
        {{0, 0}, {10, 0}, {1, 0}, {5, 0}, {9, 0}},
        {{4, 4}, {0, 0}, {1, 3}, {2, 2}, {4, 0}},
        {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}},
        {{lo, lo}, {0, 0}, {hi, hi}, {1, 0}, {lo, hi}, {0, 0}, {hi, lo}, {0, 1}},
    };
    for (const Points& points : cases) {
        SCOPED_TRACE(testing::PrintToString(points));
        expectSameTour(points);
    }
}

}  // namespace
