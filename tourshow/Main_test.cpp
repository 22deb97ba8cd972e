#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "point/Failure.hpp"
#include "tourshow/TestDisplay.hpp"

using namespace std::chrono_literals;

namespace {

const std::string title = "TSP Tour Window";
const std::string triangle = "(0,0)\n(980,0)\n(980,680)\n";
const std::vector<WindowPoint> triangleShown = {{0, 0}, {980, 0}, {980, 680}, {0, 0}};

std::string pointLine(int x, int y) {
    char line[32];
    std::snprintf(line, sizeof line, "(%d,%d)\n", x, y);
    return line;
}

void expectSilentEnd(Program& program) {
    const Outcome outcome = program.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// The program showing input on a server of its own, with the test's client
// and the window it has found there (0 when none came).
struct Viewer {
    explicit Viewer(const std::string& input)
        : program(input, server.name()), client(server.name()), window(client.waitForWindow(title, program)) {}

    // Waits for the window to show points under the caption; true once it does.
    bool shows(const std::vector<WindowPoint>& points, std::chrono::seconds timeout = 30s) {
        return window != 0 && client.waitForDrawing(window, points, timeout) == 0;
    }

    void pressAndRelease() {
        client.focus(window);
        client.key(true);
        client.key(false);
    }

    XServer server;
    Program program;
    Client client;
    unsigned long window;
};

// Shows input, checks the window against the points it ought to show, and
// ends the run with a key, which writes nothing.
void expectShown(const std::string& input, const std::vector<WindowPoint>& shown,
                 std::chrono::seconds timeout = 30s) {
    SCOPED_TRACE(input.substr(0, 100));
    Viewer viewer(input);
    EXPECT_TRUE(viewer.shows(shown, timeout));
    viewer.pressAndRelease();
    expectSilentEnd(viewer.program);
}

TEST(Tourshow, DrawsCaptionAndTourAndEndsOnTheReleaseAfterAPress) {
    Viewer viewer(triangle);
    // White on the triangle's three lines and on the caption, black elsewhere.
    ASSERT_TRUE(viewer.shows(triangleShown));

    viewer.client.focus(viewer.window);
    viewer.client.clickMoveAndResize(viewer.window);
    viewer.client.key(true);
    // The redraw after this exposure comes after the press, the clicks and
    // the new size have been handled: the program is still there, its
    // drawing whole and not rescaled.
    viewer.client.expose(viewer.window);
    EXPECT_TRUE(viewer.shows(triangleShown)) << "not redrawn after the press";
    EXPECT_TRUE(viewer.program.running());

    viewer.client.key(false);
    expectSilentEnd(viewer.program);
}

TEST(Tourshow, ScalesEachAxisAndWrapsAtSixteenBits) {
    // Each axis on its own scale: the square fills the drawing area.
    expectShown("(0,0)\n(10,0)\n(10,10)\n(0,10)\n", {{0, 0}, {980, 0}, {980, 680}, {0, 680}, {0, 0}});
    // -65036 reaches the server as 500.
    expectShown("(0,0)\r\n(980,0)\r\n(-65036,680)", {{0, 0}, {980, 0}, {500, 680}, {0, 0}});
    // One point: a line of length zero, and the window waits all the same.
    expectShown("(3,4)\n", {{980, 680}, {980, 680}});
}

TEST(Tourshow, FiveMillionPointsDrawWholeWithTheClosingLine) {
    // Far more points than one request can carry: short lines up and down
    // the right edge, then the edge's lower part and the closing diagonal,
    // which come last. The picture is the triangle's.
    std::string input = "(0,0)\n";
    input.reserve(52'000'000);
    for (int i = 0; i < 4'999'998; ++i) input += i % 2 == 0 ? "(980,0)\n" : "(980,1)\n";
    input += "(980,680)\n";
    // Nothing written either: no request was refused as too long.
    expectShown(input, triangleShown, 240s);
}

TEST(Tourshow, KeyPressedAndReleasedWhileDrawingEndsTheWaitAtOnce) {
    std::string input;
    for (int i = 0; i < 2'000'000; ++i) input += pointLine(i % 977, i % 677);
    Viewer viewer(input);
    ASSERT_NE(viewer.window, 0u);
    viewer.pressAndRelease();
    expectSilentEnd(viewer.program);
}

TEST(Tourshow, CloseRequestEndsTheRunWritingNothing) {
    Viewer viewer(triangle);
    ASSERT_TRUE(viewer.shows(triangleShown));
    viewer.client.askToClose(viewer.window);
    expectSilentEnd(viewer.program);
}

TEST(Tourshow, ProtocolErrorsAreWrittenAndTheRunGoesOn) {
    Viewer viewer(triangle);
    ASSERT_TRUE(viewer.shows(triangleShown));
    // Destroyed by another client: the redraw already asked for fails, and
    // the run ends as after a close request, with the errors written.
    viewer.client.exposeAndDestroy(viewer.window);
    const Outcome outcome = viewer.program.finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out.find("Error: BadWindow (invalid Window parameter)\n"), 0u) << outcome.out;
    for (std::size_t at = 0; at < outcome.out.size(); at = outcome.out.find('\n', at) + 1) {
        EXPECT_EQ(outcome.out.compare(at, 10, "Error: Bad"), 0) << outcome.out;
    }
}

struct Failing {
    std::string input;
    std::string out;
    std::string err;
    int status;
};

void expectFailure(const Failing& failing, const std::optional<std::string>& display) {
    SCOPED_TRACE(failing.input.substr(0, 100));
    const Outcome outcome = runToEnd(failing.input, display);
    EXPECT_EQ(outcome.status, failing.status);
    EXPECT_EQ(outcome.out, failing.out);
    EXPECT_EQ(outcome.err, failing.err);
}

TEST(Tourshow, DrawingFailuresCloseTheWindowAndAreWrittenToStandardOutput) {
    std::string manyGood;
    for (int i = 0; i < 100'000; ++i) manyGood += pointLine(i, 7);
    const std::string noParse = std::string(message::noParse) + "\n";
    XServer server;
    expectFailure({"", std::string(message::emptyFirst) + "\n", "", 0}, server.name());
    expectFailure({manyGood + "(1,2", noParse, "", 0}, server.name());
    expectFailure({"(1,2)\n\n" + manyGood, noParse, "", 0}, server.name());
    expectFailure({triangle + "(3,4) x\n", noParse, "", 0}, server.name());
}

TEST(Tourshow, MissingFontIsWrittenToStandardOutput) {
    XServer server({"-fp", "built-ins"});
    expectFailure({triangle, std::string(message::noFont) + "\n", "", 0}, server.name());
}

TEST(Tourshow, DisplayThatCannotBeOpened) {
    const std::string failure = "tourshow: user error (Unable to open X display )\n\n";
    expectFailure({triangle, "", failure, 1}, "");
    expectFailure({"", "", failure, 1}, "");
    expectFailure({"(1,2\n", "", failure, 1}, "");
}

TEST(Tourshow, DisplayUnsetMeansZero) {
    // Only where no server answers on :0, by any of the ways Xlib tries.
    try {
        const Client zero(":0.0");
        GTEST_SKIP() << "a server runs on :0";
    } catch (const std::runtime_error&) {
    }
    expectFailure({triangle, "", "tourshow: user error (Unable to open X display :0.0)\n\n", 1}, std::nullopt);
}

}  // namespace
