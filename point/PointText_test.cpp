/*
 * Checks the point parser, the line list that parses on demand, and the reader of standard input.
 * Small cases compare with literal answers, while large or random ones compare two roads to one
 * result: the plain shortcut with the general grammar, or several parts with one. Generated lines
 * come from engines with fixed seeds, are joined into a text, and are then compared with what the
 * list gives back. The reader tests swap descriptor 0 through guard objects that put it back at
 * the end of their scope; that descriptor belongs to the whole process, so two such tests must not
 * overlap in it.
 */
#include "point/PointText.hpp"
#include "point/PointTextParts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The assertion on has_value leaves this helper before the dereference but not the calling test,
// which goes on with its next line. The message carries the line because the reported location is
// in here, not at the call.
void expectPoint(std::string_view line, Point expected) {
    const auto point = parsePoint(line);
    ASSERT_TRUE(point.has_value()) << "line: " << line;
    EXPECT_EQ(*point, expected) << "line: " << line;
}

void expectNoParse(std::string_view line) {
    EXPECT_FALSE(parsePoint(line).has_value()) << "line: " << line;
}

// In "((-(4)),-(3))" the first coordinate opens three parentheses, two of them before its minus,
// and closes two. The one left over belongs to the pair, so the second coordinate, with one open
// of its own, must be followed by two closes.
TEST(ParsePoint, AcceptsTheGrammarWithWhiteSpaceAnywhereBetweenTokens) {
    expectPoint("(3,4)", {3, 4});
    // The string literal is split after \xA0 because a hex escape takes as many hex digits as
    // follow, and would swallow the 3.
    expectPoint(" \t\v\f\r(\xA0" "3 ,\t4 ) \r", {3, 4});
    expectPoint("((3,4))", {3, 4});
    expectPoint("(((3,4)))", {3, 4});
    expectPoint("((3),(4))", {3, 4});
    expectPoint("((-(4)),-(3))", {-4, -3});
    expectPoint("(-3,4)", {-3, 4});
    expectPoint("(- 3,4)", {-3, 4});
    expectPoint("(-(3),4)", {-3, 4});
    expectPoint("((-3),4)", {-3, 4});
    expectPoint("(- -3,4)", {3, 4});
    expectPoint("(- - -3,- -(- (4)))", {-3, -4});
    expectPoint("(((1)),((((2)))))", {1, 2});
}

// A leading zero alone does not mean octal, so 010 is ten. After 0x the letter e is a digit, not
// an exponent: 0x1e3 is 256 + 224 + 3 = 483. A negative exponent passes only when its value is
// zero, however many zeros spell it.
TEST(ParsePoint, ReadsEveryLiteralFormExactly) {
    expectPoint("(0x1F,0o17)", {31, 15});
    expectPoint("(0X1f,0O7)", {31, 7});
    expectPoint("(010,0)", {10, 0});
    expectPoint("(0x1e3,0)", {483, 0});
    expectPoint("(1e3,2E+2)", {1000, 200});
    expectPoint("(5e-0,0)", {5, 0});
    expectPoint("(5e-000,0)", {5, 0});
    expectPoint("(0e9,0)", {0, 0});
    expectPoint("(07e1,0)", {70, 0});
}

// Values are reduced modulo 2^32 and then read as signed: 1e10 less twice 4294967296 is
// 1410065408, and 3e9 less 4294967296 is -1294967296. 1e31 is an odd multiple of 2^31, so just the
// sign bit stays, while 1e32 has no bit left. The twenty nines are too long for the plain shortcut
// and test the general road.
TEST(ParsePoint, WrapsValuesModulo2To32) {
    expectPoint("(2147483648,0)", {-2147483648, 0});
    expectPoint("(4294967295,4294967296)", {-1, 0});
    expectPoint("(-4294967297,1e10)", {-1, 1410065408});
    expectPoint("(1e40,-0x10)", {0, -16});
    expectPoint("(-2147483648,2147483647)", {-2147483648, 2147483647});
    expectPoint("(- -2147483648,-(-2147483648))", {-2147483648, -2147483648});
    expectPoint("(0xFFFFFFFF,0o37777777777)", {-1, -1});
    expectPoint("(1e31,3e9)", {-2147483648, -1294967296});
    expectPoint("(1e32,1e00000000000000000000000033)", {0, 0});
    expectPoint("(99999999999999999999,0)", {1661992959, 0});
}

TEST(ParsePoint, RejectsEverythingElse) {
    // Several of these sit one step from an accepted line. "(--3,4)" lacks the blank that makes
    // two minus tokens; "(-(3,4))" has a pair parenthesis after a minus; "(0x,4)" reads as the
    // literal 0 with an x where the comma belongs; "(3e,4)" is committed to an exponent by its e
    // and finds no digits.
    for (const char* line : {"", " ", "\t\r", "3,4", "(3,4", "(3,4))", "((3,4)", "(3 4)", "(3,4,5)",
                             "(3;4)", "[3,4]", "(3,4) x", "(3,4)(5,6)", "(+3,4)", "(--3,4)", "(-+3,4)",
                             "(-.3,4)", "(3.0,4)", "(3.,4)", "(1.5e1,4)", "(5e-1,4)", "(0x,4)", "(0xG,4)",
                             "(0o8,4)", "(0b1,4)", "(3e,4)", "(3e+,4)", "(12a,4)", "(1e5e3,4)", "(0x1F.,4)",
                             "-(3,4)", "(-(3,4))", "((3),4))", "(3,(4)", "((3,4),5)", "(3,-)", "(,4)",
                             "(3-4)", "(3,4)-", "(3,\x01" "4)"}) {
        expectNoParse(line);
    }
    // A no-break space in UTF-8: the byte 0xC2 is no white space.
    expectNoParse("\xC2\xA0(3,4)");
    // The explicit length keeps the null byte in the line. Built from a bare character pointer,
    // the view would end before it and hold "(3,4)", which parses.
    expectNoParse(std::string_view("(3,4)\0", 6));
}

// The bytes beyond the end pointer are themselves point text, so a parser that looked past the
// first five would see a second pair and refuse the line.
TEST(ParsePoint, StopsAtTheGivenEndOfTheLine) {
    const std::string text = "(1,2)(3,4)";
    const auto point = parsePoint(text.data(), text.data() + 5);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(*point, (Point{1, 2}));
}

TEST(ParsePoint, TakesDeepNestingAndLongLiteralsWithoutRecursion) {
    const std::size_t depth = 1'000'000;
    std::string nested(depth, '(');
    nested.append("1,2").append(depth, ')');
    expectPoint(nested, {1, 2});
    expectNoParse(std::string(depth, '('));
    std::string minuses = "(";
    // The blank after each minus is needed, since a minus directly followed by another is refused.
    // The count is even, so the signs cancel and 7 stays positive.
    for (std::size_t i = 0; i < depth; ++i) minuses += "- ";
    expectPoint(minuses.append("7,0)"), {7, 0});
    // 10^1000000 - 1 is -1 modulo 2^32; 10 to any power from 32 on is 0.
    std::string literals = "(";
    literals.append(1'000'000, '9').append(",1e").append(100'000, '7').append(")");
    expectPoint(literals, {-1, 0});
}

TEST(ParsePoint, ReadsPlainLinesAsTheGeneralGrammarDoes) {
    // A leading blank sends a line past the shortcut for plain "(x,y)" lines,
    // so the two roads must agree on every line of these few characters.
    std::mt19937 random(1221);
    // Zero to twelve digits: an empty coordinate must fail, and eleven or twelve digits exceed the
    // ten the shortcut takes, so such lines fall back to the general road even without the added
    // blank.
    const auto coordinate = [&random] {
        std::string text = random() % 3 == 0 ? "-" : "";
        for (std::size_t k = 0, digits = random() % 13; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const std::string noise = "(),-0123456789\r xe";
    int plain = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string line = "(";
        line += coordinate();
        line += ',';
        line += coordinate();
        line += random() % 4 == 0 ? ")\r" : ")";
        // Half of the lines get one character overwritten, possibly with the same one, which
        // yields near misses as well as other valid forms such as exponents.
        if (random() % 2 == 0) line[random() % line.size()] = noise[random() % noise.size()];
        const auto point = parsePoint(line);
        plain += point.has_value();
        std::string spaced = " ";
        spaced += line;
        // Whole optionals are compared, so two refusals count as agreement.
        ASSERT_EQ(point, parsePoint(spaced)) << "line: " << line;
    }
    // Without this floor the loop could pass with both roads refusing everything.
    EXPECT_GT(plain, 10000);
}

TEST(PointList, SplitsLinesAtLineFeedsOnly) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A line feed ends a line rather than starting one, so "\n" is one empty line and a final feed
    // adds none. A carriage return stays in the line's text, and one without a feed splits
    // nothing.
    const std::vector<Case> cases = {
        {"", {}},
        {"\n", {""}},
        {"(1,2)\n(3,4)", {"(1,2)", "(3,4)"}},
        {"(1,2)\n(3,4)\n", {"(1,2)", "(3,4)"}},
        {"(1,2)\n\n", {"(1,2)", ""}},
        {"(1,2)\r\n(3,4)\r\n", {"(1,2)\r", "(3,4)\r"}},
        {"(1,2)\r(3,4)\r", {"(1,2)\r(3,4)\r"}},
        {"\n\n\nx", {"", "", "", "x"}},
    };
    for (const Case& c : cases) {
        const PointList points(c.text);
        ASSERT_EQ(points.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(points.line(i), c.lines[i]) << c.text;
    }
}

// The part counts every parallel path is run at, whatever the machine has.
constexpr std::size_t partCounts[] = {1, 2, 3, 8};

// The sizes must agree before the loop, which indexes both lists by the reference's count.
// Comparing through line() parses nothing, so malformed lines are fine here.
void expectSameLines(const PointList& points, const PointList& reference, const std::string& what) {
    ASSERT_EQ(points.size(), reference.size()) << what;
    for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(points.line(i), reference.line(i)) << what << ", line " << i;
}

// The shortest texts have fewer bytes than the largest part count, so some parts are empty. The
// reference comes from a single part, where no boundary can go wrong.
TEST(PointList, FindsTheSameLinesInAnyNumberOfParts) {
    // Cut into up to eight parts, these texts have parts that begin inside a
    // line, between CR and LF, inside a run of empty lines, and parts that
    // hold no line feed at all.
    const std::vector<std::string> texts = {
        "",
        "\n",
        "x",
        "\n\n\n\n\n\n\n\n\n",
        "(1,2)\r\n(3,4)\r\n(5,6)\r\n(7,8)",
        "(1,2)\n\n\n(3,4)\n\n",
        std::string(100, '(') + "\n(1,2)\n",
        "(1,2)\n" + std::string(100, ')'),
        "(1,2)\n" + std::string(50, ' ') + "\n" + std::string(50, ' ') + "(3,4)",
    };
    for (const std::string& text : texts) {
        const PointList reference = pointListInParts(text, 1);
        for (const std::size_t parts : partCounts) {
            expectSameLines(pointListInParts(text, parts), reference, std::to_string(parts) + " parts of " + text);
        }
    }
}

// Reads go out of order to show that a line's state is its own. The second turn of the loop meets
// the stored failure instead of parsing again and must throw the same message; the last read shows
// that the failure left its neighbour alone.
TEST(PointList, ParsesEachLineOnItsFirstReadAndFailsOnlyThere) {
    const PointList points("(1,2)\r\nnot a point\n(3,4)\r\n");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2], (Point{3, 4}));
    EXPECT_EQ(points[0], (Point{1, 2}));
    EXPECT_EQ(points[0], (Point{1, 2}));
    for (int read = 0; read < 2; ++read) {
        try {
            (void)points[1];
            ADD_FAILURE() << "a malformed line gave a point";
        } catch (const std::exception& failure) {
            EXPECT_STREQ(failure.what(), "no parse: not point text");
        }
    }
    EXPECT_EQ(points[2], (Point{3, 4}));
}

// Moving a plain integer copies it, so a member-by-member move would leave the old list with a
// count of 2 and no slots. The assignment goes to a list that already holds a line, which must be
// replaced.
TEST(PointList, IsEmptyOnceMovedFrom) {
    PointList points("(0,0)\n(3,4)\n");
    PointList moved(std::move(points));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1], (Point{3, 4}));
    // What is left behind must not claim lines whose slots have gone.
    EXPECT_TRUE(points.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(points.begin(), points.end());
    PointList assigned("(1,1)\n");
    assigned = std::move(moved);
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_TRUE(moved.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(PointList, IsARangeWhoseIteratorsReadAsIndexingDoes) {
    // The concept holds although dereferencing gives a value: the C++20 forward iterator does not
    // demand a reference, as the older iterator category does.
    static_assert(std::forward_iterator<PointList::iterator>);
    const PointList points("(1,2)\nnot a point\n(3,4)\n");
    auto at = points.begin();
    EXPECT_EQ(*at++, (Point{1, 2}));
    // Walking past a malformed line reads nothing; taking its point fails.
    const auto broken = at++;
    EXPECT_EQ(*at, (Point{3, 4}));
    EXPECT_EQ(++at, points.end());
    EXPECT_THROW((void)*broken, std::exception);
    EXPECT_THROW((void)readAll(points), std::exception);
    EXPECT_EQ(readAll(PointList("(1,2)\n(3,4)")), (std::vector<Point>{{1, 2}, {3, 4}}));
    const PointList none("");
    EXPECT_EQ(none.begin(), none.end());
}

// "(x,y)", written without chained string additions, over which GCC 12
// warns falsely (-Wrestrict) in optimised builds.
std::string pointText(std::int64_t x, std::int64_t y) {
    // Two 64-bit numbers take at most 20 characters each with their signs; with three marks and
    // the final null that is 44 bytes, so 48 cannot truncate.
    char text[48];
    const int length = std::snprintf(text, sizeof text, "(%lld,%lld)", static_cast<long long>(x), static_cast<long long>(y));
    return std::string(text, static_cast<std::size_t>(length));
}

// Lines of every kind and length, with runs of empty ones and one line
// longer than the parts a large text is split into, so that part boundaries
// fall everywhere: inside lines, on line feeds, inside the long line.
std::vector<std::string> assortedLines(std::size_t bytes) {
    std::mt19937_64 random(20261221);
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < bytes) {
        std::string line;
        switch (random() % 8) {
            case 0: break;
            case 1: line.assign(static_cast<std::size_t>(random() % 200), 'x'); break;
            case 2: line = pointText(static_cast<std::int64_t>(random() % 100000), -7).append("\r"); break;
            default: line = pointText(static_cast<std::int32_t>(random()), static_cast<std::int64_t>(random() % 100));
        }
        if (lines.size() == 1000) line.assign(std::size_t{9} << 20, '(');
        total += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The last line gets its line feed too; tests that want an unfinished last line remove it or
// append more text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\n");
    return text;
}

void expectLines(const PointList& points, const std::vector<std::string>& lines) {
    ASSERT_EQ(points.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(points.line(i), lines[i]) << "line " << i;
}

TEST(PointList, SplitsALargeTextAsASmallOne) {
    const std::vector<std::string> lines = assortedLines(std::size_t{40} << 20);
    std::string text = joined(lines);
    expectLines(PointList(text), lines);
    // This relies on the last generated line not being empty, as an empty one would vanish
    // together with its line feed.
    text.pop_back();  // the last line without its line feed
    expectLines(PointList(text), lines);
    // The first feed ends the last line again and the second makes one empty line after it, hence
    // the single extra entry expected.
    text += "\n\n";
    std::vector<std::string> withEmptyLast = lines;
    withEmptyLast.emplace_back();
    expectLines(PointList(text), withEmptyLast);
}

// Standard input taken from fd (which it closes) for the object's lifetime.
class StandardInputFrom {
public:
    // The old standard input is duplicated before the body replaces descriptor 0, as it could not
    // be restored otherwise. Closing fd afterwards is fine because descriptor 0 now refers to the
    // same open file.
    explicit StandardInputFrom(int fd) : saved_(dup(STDIN_FILENO)) {
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
    ~StandardInputFrom() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int saved_;
};

// The duplicate keeps the temporary file alive after fclose, which would otherwise remove it. Both
// descriptors share one offset, left at the end by the write, so a test must seek before it reads.
int fileHolding(const std::string& text) {
    std::FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    const int fd = dup(fileno(file));
    std::fclose(file);
    return fd;
}

// Standard input redirected to a file for the test's duration.
class FileAsStandardInput : public StandardInputFrom {
public:
    explicit FileAsStandardInput(const std::string& text) : StandardInputFrom(fileHolding(text)) {}
};

TEST(ReadPointText, ReadsALargeFileFromWhereStandardInputStandsToItsEnd) {
    const std::vector<std::string> lines = assortedLines(std::size_t{40} << 20);
    const std::string text = joined(lines);
    const FileAsStandardInput input(text);
    const auto skipped = static_cast<off_t>(lines[0].size() + 1 + lines[1].size() + 1);
    ASSERT_EQ(lseek(STDIN_FILENO, skipped, SEEK_SET), skipped);
    // Lines already read are passed most recent first, so "(5,6)", the last in the argument,
    // becomes the first point.
    std::vector<std::string> expected = {"(5,6)", "(1,2)"};
    expected.insert(expected.end(), lines.begin() + 2, lines.end());
    expectLines(readPointText({"(1,2)", "(5,6)"}), expected);
    // Positioned reads do not move the file offset, so this checks that the reader sets it past
    // what it took.
    EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), static_cast<off_t>(text.size()));
}

TEST(ReadPointText, ReadsAFileInAnyNumberOfPartsAsInOne) {
    const std::vector<std::string> lines = assortedLines(std::size_t{1} << 16);
    const std::string text = joined(lines) + "(9,9)";  // the last line without its line feed
    const FileAsStandardInput input(text);
    const auto skipped = static_cast<off_t>(lines[0].size() + 1 + 3);  // inside the second line
    // Each call seeks again because the read before it left the offset at the end. The checks are
    // EXPECT rather than ASSERT because a fatal assertion returns nothing, and this lambda must
    // return a list.
    const auto readAt = [&](std::size_t parts) {
        EXPECT_EQ(lseek(STDIN_FILENO, skipped, SEEK_SET), skipped);
        PointList points = readPointText({"(1,2)", "(5,6)"}, parts);
        EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), static_cast<off_t>(text.size()));
        return points;
    };
    const PointList reference = readAt(1);
    // The single-part read is itself held against a list built from memory; otherwise the part
    // counts would merely be shown to agree with each other.
    expectSameLines(reference, pointListInParts("(5,6)\n(1,2)\n" + text.substr(static_cast<std::size_t>(skipped)), 1),
                    "one part");
    for (const std::size_t parts : partCounts) expectSameLines(readAt(parts), reference, std::to_string(parts) + " parts");
}

// The read end of a new pipe, which a thread fills with text in pieces of
// odd sizes, so that reads end anywhere in a line; the thread is joined at
// the object's end.
class PipeFilling {
public:
    explicit PipeFilling(std::string text) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        readEnd = ends[0];
        // The thread owns its text and descriptor by value, so it uses no member of the object
        // while that is still being built.
        writer_ = std::jthread([text = std::move(text), fd = ends[1]] {
            std::mt19937 random(1230);
            for (std::size_t done = 0; done < text.size();) {
                const std::size_t piece = std::min<std::size_t>(1 + random() % 5000, text.size() - done);
                const ssize_t n = write(fd, text.data() + done, piece);
                if (n <= 0) break;
                // A pipe may take less than the piece offered, so progress follows the count
                // written.
                done += static_cast<std::size_t>(n);
            }
            // The reader sees the end of its input only once the write end is closed; without this
            // its last read would wait forever. An empty text comes straight here.
            close(fd);
        });
    }

    // The destructor does not close this; whoever takes the descriptor does, here
    // StandardInputFrom.
    int readEnd = -1;

private:
    std::jthread writer_;
};

// Standard input redirected to such a pipe for the test's duration.
class PipeAsStandardInput : private PipeFilling, public StandardInputFrom {
public:
    // The order of the bases matters. The pipe must exist before its read end is passed on, and on
    // destruction standard input is restored first, which drops the read end, so the join does not
    // wait for a writer stuck on a full pipe.
    explicit PipeAsStandardInput(std::string text) : PipeFilling(std::move(text)), StandardInputFrom(readEnd) {}
};

TEST(ReadPointText, ReadsAPipeAsTheTextItCarries) {
    // Alone (one part) or with a second thread finding the line feeds; the
    // text grows many times on the way, the long line among them.
    const std::vector<std::string> lines = assortedLines(std::size_t{1} << 20);
    for (const std::string& text : {joined(lines), joined(lines) + "(9,9)\r", std::string("\n"), std::string()}) {
        const PointList reference = pointListInParts("(1,2)\n" + text, 1);
        for (const std::size_t parts : partCounts) {
            // A pipe can be read once, so each part count gets its own, and the guard ends with
            // the turn of the loop.
            const PipeAsStandardInput input(text);
            expectSameLines(readPointText({"(1,2)"}, parts), reference, std::to_string(parts) + " parts");
        }
    }
}

TEST(ReadPointText, FailsWhenStandardInputCannotBeRead) {
    // A directory opens for reading but read() on it fails with EISDIR, which reaches the error
    // path without special setup. Nothing is consumed, so one descriptor serves all the part
    // counts.
    const StandardInputFrom input(open("/", O_RDONLY | O_DIRECTORY));
    for (const std::size_t parts : partCounts) {
        try {
            (void)readPointText({}, parts);
            ADD_FAILURE() << "a directory read as text, " << parts << " parts";
        } catch (const std::exception& failure) {
            EXPECT_STREQ(failure.what(), "standard input: Is a directory") << parts << " parts";
        }
    }
}

}  // namespace
