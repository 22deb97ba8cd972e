#include "point/Pipeline.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// A run holds its number; the runs taken, in the order taken, and what the
// pipeline gave, for runs that fail (make gives false) or throw at `bad`.
struct Outcome {
    std::vector<std::size_t> taken;
    std::optional<bool> whole;  // none when it threw
};

Outcome runPipeline(std::size_t runs, std::size_t parts, std::size_t bad, bool throws) {
    struct Slot {
        std::size_t run;
    };
    Outcome outcome;
    try {
        outcome.whole = pipeline::inOrder<Slot>(
            runs, parts,
            [&](std::size_t run, Slot& slot) {
                if (run == bad && throws) throw std::runtime_error("make");
                slot.run = run;
                return run != bad;
            },
            [&](std::size_t run, const Slot& slot) {
                EXPECT_EQ(slot.run, run);
                outcome.taken.push_back(run);
            });
    } catch (const std::runtime_error&) {
    }
    return outcome;
}

TEST(Pipeline, TakesTheRunsInOrderAndStopsAtTheFirstFailureInEveryNumberOfParts) {
    // Many more runs than slots, so that slots are reused; a failure at the
    // first run, in the middle and at the last; a make that throws.
    constexpr std::size_t runs = 200;
    constexpr std::size_t none = runs;
    for (const bool throws : {false, true}) {
        for (const std::size_t bad : {none, std::size_t{0}, std::size_t{57}, runs - 1}) {
            const Outcome alone = runPipeline(runs, 1, bad, throws);
            const std::size_t takenRuns = bad == none ? runs : throws ? bad : bad + 1;
            ASSERT_EQ(alone.taken.size(), takenRuns) << bad;
            for (std::size_t run = 0; run < takenRuns; ++run) ASSERT_EQ(alone.taken[run], run);
            EXPECT_EQ(alone.whole, throws && bad != none ? std::nullopt : std::optional<bool>(bad == none)) << bad;
            for (const std::size_t parts : {2, 3, 8}) {
                const Outcome several = runPipeline(runs, parts, bad, throws);
                EXPECT_EQ(several.taken, alone.taken) << bad << " in " << parts << " parts";
                EXPECT_EQ(several.whole, alone.whole) << bad << " in " << parts << " parts";
            }
        }
    }
}

}  // namespace
