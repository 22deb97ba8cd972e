#include "pointdists/Main.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "point/Failure.hpp"
#include "pointdists/Write.hpp"
#include "testsupport/RunBinary.hpp"
#include "testsupport/TestText.hpp"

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
    // The range was built and its first number read without trouble; only taking the second number
    // parses the broken line.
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

// A constant temporary cannot be moved into the result, and a reference to
// it would outlive it.
template <class List>
concept distancesOf = requires(List&& points) { alldists(std::forward<List>(points)); };
static_assert(distancesOf<PointList&> && distancesOf<const PointList&> && distancesOf<PointList&&>);
static_assert(!distancesOf<const PointList&&>);

TEST(Alldists, TakesRangeAdaptorsOverANamedOrATemporaryList) {
    const PointList points("(0,0)\n(3,4)\n(3,0)\nbroken\n");
    std::vector<std::uint64_t> taken;
    // Only the numbers taken are computed, so the malformed line never fails.
    for (const std::uint64_t distance : alldists(points) | std::views::take(2)) taken.push_back(distance);
    for (const std::uint64_t distance : alldists(PointList("(0,0)\n(1,1)\nbroken\n")) | std::views::take(1)) {
        taken.push_back(distance);
    }
    EXPECT_EQ(taken, (std::vector<std::uint64_t>{25, 16, 2}));
}

TEST(Pointdists, PrintsTheTruncatedSquaredDistancesOfConsecutivePoints) {
    struct Case {
        std::string input, out, err;
        int status;
    };
    // A blank line counts as a point, so one alone prints an empty list while two fail. 2147483647
    // squared ends in 609, but the nearest double ends in 608. From 2147483647 to -2147483648 the
    // expected 1 fits a difference wrapped to 32 bits: 2^32 - 1 becomes -1.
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
    // The 199999 numbers make about 600 kB of output, far more than a Linux pipe holds by default,
    // so writes can meet a full pipe as well as reads an empty one.
    const BinaryRun run = runBinary(POINTDISTS_PATH, repeat("(0,0)\n(3,4)\n", 100000), options);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, repeat("25,", 199998, "[") + "25]\n");
    EXPECT_EQ(run.status, 0);
}

TEST(Pointdists, FailsWhenStandardOutputCannotBeWritten) {
    BinaryOptions options;
    // This device opens normally but refuses every write for lack of space, so the error arises in
    // the final flush.
    options.stdoutPath = "/dev/full";
    const BinaryRun run = runBinary(POINTDISTS_PATH, "(0,0)\n(3,4)\n", options);
    EXPECT_EQ(run.err, "pointdists: standard output: No space left on device\n");
    EXPECT_EQ(run.status, 1);
}

// Every length from 1 to 20 digits, each power of ten and the number below
// it, where the sixteen digits split off and where eight do.
TEST(WriteDistances, WritesEveryNumberAsStdToCharsDoes) {
    std::vector<std::uint64_t> numbers = {0, 9223372036854775808u, 18446744073709551615u};
    for (std::uint64_t power = 1; power <= 10000000000000000000u; power *= 10) {
        numbers.insert(numbers.end(), {power - 1, power, power + 1, 2 * power - 1});
        if (power == 10000000000000000000u) break;
    }
    std::mt19937_64 random(20261230);
    for (int i = 0; i < 100000; ++i) numbers.push_back(random() >> (random() % 64));
    for (const std::uint64_t number : numbers) {
        char expected[24], written[24];
        const char* const end = std::to_chars(expected, expected + sizeof expected, number).ptr;
        EXPECT_EQ(std::string_view(written, listing::writeNumber(written, number)), std::string_view(expected, end))
            << number;
    }
}

// What writeDistances in the given number of parts leaves in a file, and the
// failure that ended it, if any.
struct Written {
    std::string out;
    std::string failure;
    friend bool operator==(const Written&, const Written&) = default;
};

Written writtenInParts(const std::string& input, std::size_t parts) {
    std::FILE* const file = std::tmpfile();
    Written written;
    try {
        writeDistances(PointList(input), parts, fileno(file));
    } catch (const Failure& failure) {
        written.failure = failure.what();
    }
    std::rewind(file);
    char bytes[65536];
    for (std::size_t n; (n = std::fread(bytes, 1, sizeof bytes, file)) > 0;) written.out.append(bytes, n);
    std::fclose(file);
    return written;
}

std::string randomPoints(std::size_t count) {
    std::mt19937_64 random(20261230);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // Magnitudes of every size, so that the numbers have from 1 to 19 digits.
        const auto coordinate = [&random] { return static_cast<std::int32_t>(random() >> (33 + random() % 31)); };
        char line[32];
        const int x = coordinate(), y = coordinate();
        text.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "(%d,%d)\n", x, y)));
    }
    return text;
}

// Lists long enough for many runs of numbers, their texts handed over in
// order from a ring of slots reused many times, a last run cut short or
// whole, and lists of fewer runs than workers.
TEST(WriteDistances, WritesTheOnePartBytesInEveryNumberOfParts) {
    for (const std::size_t count : {std::size_t{2}, std::size_t{3}, std::size_t{4097}, std::size_t{4098},
                                    std::size_t{4096 * 40 + 1}, std::size_t{4096 * 40 + 2}}) {
        const std::string text = randomPoints(count);
        const Written onePart = writtenInParts(text, 1);
        EXPECT_EQ(onePart.failure, "");
        EXPECT_TRUE(onePart.out.ends_with("]\n")) << count;
        for (const std::size_t parts : {2, 3, 8}) {
            EXPECT_TRUE(writtenInParts(text, parts) == onePart) << count << " points, " << parts << " parts";
        }
    }
}

// A malformed line at a run's edge or inside a run, and lines whose numbers
// put the comma before the failing number, or a digit of the number before
// it, at the end of a piece far into the list: the pieces up to there are
// written, in every number of parts.
TEST(WriteDistances, WritesTheSamePiecesBeforeAFailureInEveryNumberOfParts) {
    const std::string text = randomPoints(4096 * 40 + 1);
    const std::string whole = writtenInParts(text, 1).out;
    struct Case {
        std::size_t line;
        std::optional<std::string> out;  // when not the one part's alone
    };
    std::vector<Case> cases;
    for (const std::size_t line : {0, 1, 2, 4096, 4097, 4098, 4096 * 17 + 5, 4096 * 40}) cases.push_back({line, {}});
    std::size_t commas = 0, digits = 0;
    for (std::size_t end = 8191; end < whole.size() && (commas < 3 || digits < 3); end += 8192) {
        // Number k has k commas before it, and lines k and k + 1 give it.
        const auto before = static_cast<std::size_t>(std::count(whole.begin(), whole.begin() + end + 1, ','));
        if (whole[end] == ',' && commas++ < 3) cases.push_back({before + 1, whole.substr(0, end + 1)});
        if (std::isdigit(static_cast<unsigned char>(whole[end])) && digits++ < 3) {
            cases.push_back({before + 2, whole.substr(0, end + 1)});
        }
    }
    ASSERT_EQ(cases.size(), 14u);
    for (const Case& c : cases) {
        const std::string broken = withLineReplaced(text, c.line, "x");
        const Written onePart = writtenInParts(broken, 1);
        EXPECT_EQ(onePart.failure, message::noParse) << c.line;
        if (c.out) {
            EXPECT_TRUE(onePart.out == *c.out) << "line " << c.line;
        }
        for (const std::size_t parts : {2, 3, 8}) {
            EXPECT_TRUE(writtenInParts(broken, parts) == onePart) << "line " << c.line << ", " << parts << " parts";
        }
    }
}

TEST(WriteDistances, FailsOnAWriteErrorInEveryNumberOfParts) {
    const PointList points(randomPoints(4096 * 40 + 1));
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const std::size_t parts : {1, 2, 3, 8}) {
        try {
            writeDistances(points, parts, full);
            ADD_FAILURE() << "no failure in " << parts << " parts";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "standard output: No space left on device") << parts << " parts";
        }
    }
    close(full);
}

}  // namespace
