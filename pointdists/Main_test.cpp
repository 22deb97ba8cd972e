#include "pointdists/Main.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// What precedes the failing number, its comma included, is written in whole
// pieces of 8192 characters. Each row puts a different character of that text
// at the end of a piece: the comma before the failing number, or the first, a
// middle or the last digit of the number before it; 4096 more zeros and their
// commas move the same case on to the next piece.
TEST(Pointdists, WritesWholePiecesOf8192CharactersBeforeAFailure) {
    struct Case {
        std::string input, out;
    };
    const auto zeros = [](std::size_t lines) { return repeat("(0,0)\n", lines); };
    const auto fours = [](std::size_t lines) { return repeat("(3,4)\n", lines); };
    const Case cases[] = {
        // 8191 characters precede the failing number: nothing is complete.
        {zeros(4096) + "x\n", ""},
        {zeros(4096 + 4096) + "x\n", repeat("0,", 4095, "[") + "0"},
        // The 8192nd is the only digit of the number before.
        {zeros(4097) + "x\n", repeat("0,", 4095, "[") + "0"},
        {zeros(4097 + 4096) + "x\n", repeat("0,", 4095 + 4096, "[") + "0"},
        // The comma before the failing number.
        {"(0,0)\n" + fours(4095) + "x\n", repeat(",0", 4094, "[25") + ","},
        {"(0,0)\n" + fours(4095 + 4096) + "x\n", repeat(",0", 4094 + 4096, "[25") + ","},
        {"(0,0)\n" + fours(4095 + 2 * 4096) + "x\n", repeat(",0", 4094 + 2 * 4096, "[25") + ","},
        // The first digit of the number before, 25.
        {zeros(4096) + "(3,4)\nx\n", repeat("0,", 4095, "[") + "2"},
        {zeros(4096 + 4096) + "(3,4)\nx\n", repeat("0,", 4095 + 4096, "[") + "2"},
        // A middle digit of the number before, 625.
        {"(0,0)\n" + fours(4094) + "(18,24)\nx\n", repeat("0,", 4093, "[25,") + "62"},
        {"(0,0)\n" + fours(4094 + 4096) + "(18,24)\nx\n", repeat("0,", 4093 + 4096, "[25,") + "62"},
        // The last digit of the number before, 625.
        {zeros(4095) + "(15,20)\nx\n", repeat("0,", 4094, "[") + "625"},
        {zeros(4095 + 2 * 4096) + "(15,20)\nx\n", repeat("0,", 4094 + 2 * 4096, "[") + "625"},
    };
    for (const Case& c : cases) {
        const BinaryRun run = runBinary(POINTDISTS_PATH, c.input);
        EXPECT_EQ(run.out.size() % 8192, 0u) << c.out.size();
        EXPECT_EQ(run.out, c.out) << c.out.size();
        EXPECT_EQ(run.err, noParseReport) << c.out.size();
        EXPECT_EQ(run.status, 1) << c.out.size();
    }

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
