#include "point/Parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

TEST(ParallelSort, SortsAsStdSortForAnyNumberOfParts) {
    // Around one, two, three, odd and eight parts' worth of items, with
    // keys that repeat often; the second member keeps items that compare
    // equal equal.
    const std::size_t part = std::size_t{1} << 16;
    const std::size_t sizes[] = {0, 1, 2, part - 1, 2 * part - 1, 2 * part, 2 * part + 1, 3 * part + 5,
                                 5 * part + 3, 7 * part + 1, 9 * part};
    std::mt19937_64 random(7);
    for (const std::size_t size : sizes) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> items(size);
        for (auto& item : items) item = {static_cast<std::uint32_t>(random() % 1000), static_cast<std::uint32_t>(random() % 3)};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = items;
        std::sort(expected.begin(), expected.end());
        parallel::sort(items);
        EXPECT_EQ(items, expected) << size << " items";
    }
}

}  // namespace
