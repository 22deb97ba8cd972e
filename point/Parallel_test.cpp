#include "point/Parallel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

namespace {

TEST(ParallelSort, SortsAsStdSortInAnyNumberOfParts) {
    // Odd part counts leave a last run with no partner in some rounds, and
    // more parts than items leave parts empty. Keys repeat often; the second
    // member keeps items that compare equal equal.
    const std::size_t sizes[] = {0, 1, 2, 7, 1000, 65537};
    std::mt19937_64 random(7);
    for (const std::size_t size : sizes) {
        for (std::size_t parts = 1; parts <= 9; ++parts) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> items(size);
            for (auto& item : items) {
                item = {static_cast<std::uint32_t>(random() % 1000), static_cast<std::uint32_t>(random() % 3)};
            }
            std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = items;
            std::sort(expected.begin(), expected.end());
            parallel::sortInParts(items, parts);
            EXPECT_EQ(items, expected) << size << " items in " << parts << " parts";
        }
    }
}

TEST(ParallelForEachPart, RunsEveryPartOnceAndPassesOnTheWorksOwnFailure) {
    std::vector<int> runs(5, 0);
    parallel::forEachPart(runs.size(), [&runs](std::size_t part) { ++runs[part]; });
    EXPECT_EQ(runs, std::vector<int>(5, 1));

    // A failure of the work's own, even of the type thread creation throws,
    // is not taken for missing threads: nothing runs a second time.
    std::vector<int> again(3, 0);
    EXPECT_THROW(parallel::forEachPart(again.size(),
                                       [&again](std::size_t part) {
                                           ++again[part];
                                           if (part == 1) {
                                               throw std::system_error(std::make_error_code(std::errc::io_error));
                                           }
                                       }),
                 std::system_error);
    EXPECT_EQ(again, std::vector<int>(3, 1));
}

}  // namespace
