#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tourshow/MapToWindow.hpp"

// What the viewer's tests need around the program: an X server of their own,
// the program running beside the test, and a client of the test's own that
// watches the window and acts as its user.

// An Xvfb on a free display number, stopped when this goes away. Autorepeat
// waits a minute, so a held key gives no extra release during a test.
class XServer {
public:
    explicit XServer(const std::vector<std::string>& extraArguments = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status, 128 + signal, or -1 when it did not end in time
};

// The program started with input on standard input and "DISPLAY" set to
// display (unset when nullopt), its output going to files. Killed when this
// goes away while it still runs.
class Program {
public:
    Program(const std::string& input, const std::optional<std::string>& display);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running();
    // Waits for the end, at most timeout, then kills it.
    Outcome finish(std::chrono::seconds timeout = std::chrono::seconds(120));

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string directory_;
};

// Runs the program to its end with input and the display.
Outcome runToEnd(const std::string& input, const std::optional<std::string>& display);

// The test's own connection to the server. X errors on it (a window that has
// gone away) are counted, not fatal.
class Client {
public:
    explicit Client(const std::string& display);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The viewable top-level window of that title, once there; 0 when none
    // came within the timeout or the program ended first.
    unsigned long waitForWindow(const std::string& title, Program& program);

    // Waits until the window shows exactly the caption and the polyline
    // through points on black. Gives the number of pixels still different.
    long waitForDrawing(unsigned long window, const std::vector<WindowPoint>& points,
                        std::chrono::seconds timeout = std::chrono::seconds(30));

    // Key, button and pointer events as a user makes them, through XTEST.
    void focus(unsigned long window);
    void key(bool press);
    // A click, pointer motion and a larger size, as a user may give the window.
    void clickMoveAndResize(unsigned long window);
    // Clears the window and asks for its redraw, as uncovering it does.
    void expose(unsigned long window);
    // The window manager's close request.
    void askToClose(unsigned long window);
    // Another client destroying the window; it is asked to redraw first,
    // so that the redraw comes after the window is gone.
    void exposeAndDestroy(unsigned long window);

private:
    std::vector<unsigned long> pixels(unsigned long drawable);
    std::vector<unsigned long> reference(const std::vector<WindowPoint>& points);

    struct _XDisplay* display_;
};
