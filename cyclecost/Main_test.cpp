/*
 * Checks the closed tour length from outside and from inside. The first tests start the built
 * binary with point text on standard input and compare its output, error text and exit status. The
 * later ones call cyclesum and cyclesumInParts directly, on lists long enough to need many runs of
 * edges. Sums are compared for exact equality, since adding in another order may change only the
 * last bit.
 */
#include "cyclecost/CycleSum.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "cyclecost/DoubleText.hpp"
#include "point/Extended.hpp"
#include "point/Failure.hpp"
#include "point/Point.hpp"
#include "testsupport/RunBinary.hpp"
#include "testsupport/TestText.hpp"

namespace {

const std::string noParseReport = std::string("cyclecost: ") + message::noParse + "\n";
// Spelled out in full, unlike noParseReport, so a change to message::cyclesumEmpty shows up here.
const std::string emptyReport =
    "cyclecost: cyclecost:(20,0)-(22,58): Non-exhaustive patterns in function cyclesum\n\n\n";

BinaryOptions startedAs(const std::string& argv0, const std::string& stdoutPath = "") {
    BinaryOptions options;
    options.argv0 = argv0;
    options.stdoutPath = stdoutPath;
    return options;
}

// The defaults describe a successful run: nothing on standard error, status 0. Failing cases pass
// an empty out, which also checks that nothing was printed before the failure.
void expectRun(const std::string& input, const std::string& out, const std::string& err = "", int status = 0) {
    const BinaryRun run = runBinary(CYCLECOST_PATH, input, startedAs("cyclecost"));
    EXPECT_EQ(run.out, out) << "input: " << input;
    EXPECT_EQ(run.err, err) << "input: " << input;
    EXPECT_EQ(run.status, status) << "input: " << input;
}

TEST(Cyclecost, PrintsTheLengthOfTheClosedTour) {
    // One point still has a closing edge, from itself to itself, of length 0.
    expectRun("(5,7)\n", "0.0\n");
    expectRun("(1,1)\n(1,1)\n", "0.0\n");
    expectRun("(0,0)\n(3,0)\n(3,4)\n", "12.0\n");
    expectRun("(0,0)\n(1,1)\n", "2.8284271247461903\n");
    // Two edges of 4999999 give 9999998, still in fixed notation; one unit more each way gives
    // 10^7, where the exponent form starts.
    expectRun("(0,0)\n(4999999,0)\n", "9999998.0\n");
    expectRun("(0,0)\n(5000000,0)\n", "1.0e7\n");
    expectRun("(0,0)\n(6172839,0)\n", "1.2345678e7\n");
    // The x difference 4294967295 does not fit in 32 bits and counts as -1, so each of the two
    // edges has length 1.
    expectRun("(2147483647,0)\n(-2147483648,0)\n", "2.0\n");
    expectRun("(-2147483648,-2147483648)\n(0,0)\n", "6.0740009999521e9\n");
    expectRun("(0,0)\n(3,4)", "10.0\n");
    expectRun("(0,0)\r\n(3,0)\r\n(3,4)\r\n", "12.0\n");
}

// The last bit of the text depends on the order of the additions and on both
// roundings of every root and every sum.
TEST(Cyclecost, AddsInTourOrderWithTwoRoundings) {
    expectRun("(0,3)\n(0,1)\n(1,0)\n", "6.576491222541474\n");
    expectRun("(0,0)\n(3000000,0)\n(3000181,85)\n", "6000380.966201031\n");
    // The second addition only doubles the root of 75² + 72² = 10809, which is exact, so this case
    // rests on the root's rounding alone.
    expectRun("(0,0)\n(75,72)\n", "207.93268141396146\n");
}

TEST(Cyclecost, ReportsEmptyInputAndMalformedLines) {
    expectRun("", "", emptyReport, 1);
    // A lone newline is one empty line, hence a malformed point and not an empty list.
    expectRun("\n", "", noParseReport, 1);
    expectRun("(0,0)\n(3,4\n(1,1)\n", "", noParseReport, 1);
    expectRun("(1,2)\nx\n", "", noParseReport, 1);
    expectRun("x\n(1,2)\n(3,4)\n", "", noParseReport, 1);
    expectRun("(1,2)\n(3,4)\n\n", "", noParseReport, 1);
}

TEST(Cyclecost, NamesItselfByTheLastComponentOfItsPath) {
    const BinaryRun run = runBinary(CYCLECOST_PATH, "x\n", startedAs("/usr/local/bin/cc2"));
    EXPECT_EQ(run.err, std::string("cc2: ") + message::noParse + "\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Cyclecost, FailsWhenStandardOutputCannotBeWritten) {
    // On Linux every write to /dev/full fails for lack of space, so the sum succeeds and only its
    // output fails.
    const BinaryRun run = runBinary(CYCLECOST_PATH, "(0,0)\n(3,4)\n", startedAs("cyclecost", "/dev/full"));
    EXPECT_EQ(run.err, "cyclecost: standard output: No space left on device\n");
    EXPECT_EQ(run.status, 1);
}

TEST(Cyclesum, FailsOnTheEmptyList) {
    try {
        cyclesum(PointList(""));
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), message::cyclesumEmpty);
    }
}

// 3.4 million edges of 5 x 2^29 each, whole and exact at every step, carry
// the sum past 2^53, beyond which a double no longer holds every whole number.
TEST(Cyclesum, SumsALongTourOfFarApartPointsPastTwoToThe53) {
    // The legs are 3 x 2^29 and 4 x 2^29, which makes each edge exactly 5 x 2^29 = 2684354560.
    std::string text;
    for (int i = 0; i < 1700000; ++i) text += "(0,0)\n(1610612736,-2147483648)\n";
    const double sum = cyclesum(PointList(text));
    EXPECT_EQ(sum, 3400000.0 * 2684354560.0);
    EXPECT_EQ(doubleText(sum), "9.126805504e15");
}

// Long enough for the roots to be taken by several threads: the sum must
// still be the one-thread walk's, every root and every sum in tour order.
std::string wideRandomPoints(std::size_t count) {
    std::mt19937_64 random(20261221);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // The longest line, with two coordinates of 11 characters, takes 26 characters and the
        // terminating null, so 32 are enough.
        char line[32];
        const int length = std::snprintf(line, sizeof line, "(%d,%d)\n", static_cast<std::int32_t>(random()),
                                         static_cast<std::int32_t>(random() >> 7));
        text.append(line, static_cast<std::size_t>(length));
    }
    return text;
}

TEST(Cyclesum, AddsTheRootsOfALongListInTourOrder) {
    // 600001 edges leave a last run of 1985, while 4096 * 150 fills every run.
    for (const std::size_t count : {std::size_t{600001}, std::size_t{4096 * 150}}) {
        const PointList points(wideRandomPoints(count));
        double walked = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            // The remainder pairs the last point with point 0, which adds the closing edge last.
            walked = extended::add(dist(points[i], points[(i + 1) % count]), walked);
        }
        EXPECT_EQ(cyclesum(points), walked) << count;
    }
}

TEST(Cyclesum, FailsOnAMalformedLineAnywhereInALongList) {
    const std::string text = wideRandomPoints(600000);
    // Point 4096 is shared: it ends the last edge of run 0 and starts the first edge of run 1.
    for (const std::size_t line : {std::size_t{0}, std::size_t{4095}, std::size_t{4096}, std::size_t{300000}, std::size_t{599999}}) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < line; ++i) at = text.find('\n', at) + 1;
        std::string broken = text.substr(0, at);
        broken.push_back('x');
        broken.append(text, at);
        try {
            cyclesum(PointList(broken));
            ADD_FAILURE() << "no failure at line " << line;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), message::noParse) << line;
        }
    }
}

// The same list in 1, 2, 3 and 8 parts: over a ring of slots reused many
// times, a last run cut short or whole, and fewer runs than workers, every
// part count gives the one part's sum, and the same failure wherever the
// malformed line stands.
TEST(Cyclesum, GivesTheOnePartResultInEveryNumberOfParts) {
    // 4097 points make a second run holding just the closing edge.
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{4097}, std::size_t{4096 * 40},
                                    std::size_t{4096 * 40 + 1}}) {
        const std::string text = wideRandomPoints(count);
        // One part takes the plain walk, which makes it a reference independent of the runs.
        const double onePart = cyclesumInParts(PointList(text), 1);
        for (const std::size_t parts : {2, 3, 8}) {
            EXPECT_EQ(cyclesumInParts(PointList(text), parts), onePart) << count << " points, " << parts << " parts";
        }
    }
    const std::string text = wideRandomPoints(4096 * 40);
    for (const std::size_t line : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                                   std::size_t{4096 * 17 + 5}, std::size_t{4096 * 40 - 1}}) {
        const std::string broken = withLineReplaced(text, line, "(1,2");
        for (const std::size_t parts : {1, 2, 3, 8}) {
            try {
                cyclesumInParts(PointList(broken), parts);
                ADD_FAILURE() << "no failure at line " << line << ", " << parts << " parts";
            } catch (const Failure& failure) {
                EXPECT_STREQ(failure.what(), message::noParse) << line << ", " << parts << " parts";
            }
        }
    }
}

}  // namespace
