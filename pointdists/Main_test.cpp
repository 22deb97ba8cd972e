#include "pointdists/Main.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/RunBinary.hpp"

namespace {

const std::string noParseReport = "pointdists: no parse: not point text\n";

std::string repeat(std::string_view line, std::size_t times, std::string prefix = "") {
    std::string text = std::move(prefix);
    for (std::size_t i = 0; i < times; ++i) text += line;
    return text;
}

TEST(Alldists, ComputesEachNumberOnlyWhenTaken) {
    const PointList points("(0,0)\n(3,4)\nbroken\n");
    auto distances = alldists(points);
    auto number = distances.begin();
    EXPECT_EQ(*number, 25u);
    ++number;
    EXPECT_THROW((void)*number, std::exception);
    EXPECT_TRUE(alldists(PointList("broken\n")).empty());
    EXPECT_TRUE(alldists(PointList("")).empty());
}

TEST(Alldists, HoldsATemporaryListItsNumbersRead) {
    std::vector<std::uint64_t> taken;
    for (const std::uint64_t distance : alldists(PointList("(0,0)\n(3,4)\n(3,0)\n(0,0)\n"))) taken.push_back(distance);
    EXPECT_EQ(taken, (std::vector<std::uint64_t>{25, 16, 9}));
    auto distances = alldists(PointList("(0,0)\n(3,4)\nbroken\n"));
    EXPECT_EQ(distances.size(), 2u);
    EXPECT_EQ(*distances.begin(), 25u);
}

TEST(Pointdists, PrintsTheTruncatedSquaredDistancesOfConsecutivePoints) {
    struct Case {
        std::string input, out, err;
        int status;
    };
    const Case cases[] = {
        {"", "[]\n", "", 0},
        {"(1,2)\n", "[]\n", "", 0},
        {"not point text\n", "[]\n", "", 0},  // one line is never parsed
        {"(0,0)\n(3,4)\n(3,0)\n", "[25,16]\n", "", 0},
        {"(0,0)\n(3,4)\n(3,0)", "[25,16]\n", "", 0},
        {"(0,0)\r\n(3,4)\r\n(3,0)\r\n(0,0)\r\n", "[25,16,9]\n", "", 0},  // no closing pair
        {"(5,5)\n(5,5)\n", "[0]\n", "", 0},
        {"(0,0)\n(-2147483648,-2147483648)\n", "[9223372036854775808]\n", "", 0},
        {"(0,0)\n(2147483647,0)\n", "[4611686014132420608]\n", "", 0},
        {"(2147483647,0)\n(-2147483648,0)\n", "[1]\n", "", 0},
        {"(0,0)\nnot point text\n", "", noParseReport, 1},
        {"not point text\n(0,0)\n", "", noParseReport, 1},
        {"(0,0)\n(3,4)\n\n", "", noParseReport, 1},
        {"\n", "[]\n", "", 0},
        {"\n\n", "", noParseReport, 1},
    };
    for (const Case& c : cases) {
        const BinaryRun run = runBinary(POINTDISTS_PATH, c.input);
        EXPECT_EQ(run.out, c.out) << c.input;
        EXPECT_EQ(run.err, c.err) << c.input;
        EXPECT_EQ(run.status, c.status) << c.input;
    }
}

TEST(Pointdists, WritesWholePiecesOf8192CharactersBeforeAFailure) {
    // 4096 zeros and their commas fill 8191 characters after the bracket's
    // one: the piece is complete only once number 4096 has been written.
    const BinaryRun short_ = runBinary(POINTDISTS_PATH, repeat("(0,0)\n", 4096) + "x\n");
    EXPECT_EQ(short_.out, "");
    EXPECT_EQ(short_.err, noParseReport);
    EXPECT_EQ(short_.status, 1);

    const BinaryRun full = runBinary(POINTDISTS_PATH, repeat("(0,0)\n", 4097) + "x\n");
    EXPECT_EQ(full.out, repeat("0,", 4095, "[") + "0");
    EXPECT_EQ(full.out.size(), 8192u);
    EXPECT_EQ(full.err, noParseReport);
    EXPECT_EQ(full.status, 1);

    const BinaryRun whole = runBinary(POINTDISTS_PATH, repeat("(0,0)\n", 10000));
    EXPECT_EQ(whole.out, repeat("0,", 9998, "[") + "0]\n");
    EXPECT_EQ(whole.status, 0);
}

TEST(Pointdists, ReportsUnderItsInvocationName) {
    BinaryOptions options;
    options.argv0 = "/some/where/dists";
    const BinaryRun run = runBinary(POINTDISTS_PATH, "(0,0)\n)\n", options);
    EXPECT_EQ(run.err, "dists: no parse: not point text\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Pointdists, WaitsForDescriptorsThatAreNotReadyYet) {
    BinaryOptions options;
    options.nonBlocking = true;
    const BinaryRun run = runBinary(POINTDISTS_PATH, repeat("(0,0)\n(3,4)\n", 100000), options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, repeat("25,", 199998, "[") + "25]\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Pointdists, FailsWhenStandardOutputCannotBeWritten) {
    BinaryOptions options;
    options.stdoutPath = "/dev/full";
    const BinaryRun run = runBinary(POINTDISTS_PATH, "(0,0)\n(3,4)\n", options);
    EXPECT_EQ(run.err, "pointdists: standard output: No space left on device\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
