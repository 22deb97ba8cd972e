/*
 * Starts a private Xvfb, runs the viewer as a child process on it, and watches and drives the
 * viewer's window over a separate connection. A test needs the server first, since its name goes
 * to both Program and Client; after that, Client waits for the window before acting on it. Both
 * kinds of child process are collected through waitFor, which polls every 10 ms, as do Client's
 * waits. A drawing is judged by painting the expected picture on the same server and comparing the
 * two pixel by pixel.
 */
#include "tourshow/TestDisplay.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The reason comes from errno, so this has to follow the system call directly, before anything
// else can change it.
void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what + ": " + std::strerror(errno));
}

using Clock = std::chrono::steady_clock;

// Polls until done() holds or the time is up.
template <class Done>
bool pollFor(std::chrono::milliseconds timeout, Done done) {
    const auto end = Clock::now() + timeout;
    // The condition is tried before the clock is read, so a timeout of 0 ms still gives one try;
    // Program::running() relies on that.
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The status once the child has ended, waiting at most timeout.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<int> result;
    pollFor(timeout, [&] {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // An exit with 3 gives 3, and an end by SIGKILL (9) gives 137. With WNOHANG, waitpid
        // returns 0 while the child runs; an error ends the polling too, with result left empty.
        if (done == pid) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return done != 0;
    });
    return result;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int errorsSeen = 0;

// The test's client may well touch a window that its program has just
// destroyed; that is no reason to end the test.
int countError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

}  // namespace

XServer::XServer(const std::vector<std::string>& extraArguments) {
    // Servers of tests running side by side start their search at different
    // numbers; a number in use makes the server give up, and the next is tried.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Numbers run from 100 to 5099, and neighbouring process ids start 7 apart. Process 1234
        // starts at 100 + 8638 % 5000 = 3738 and goes on to 3739.
        const int number = 100 + (getpid() * 7 + attempt) % 5000;
        const std::string name = std::string(":").append(std::to_string(number));
        int ready[2];
        check(pipe2(ready, O_CLOEXEC) == 0, "pipe");
        const pid_t pid = fork();
        check(pid >= 0, "fork");
        if (pid == 0) {
            // A test that is killed takes its server along.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The pipe's own ends close at exec, but a duplicate does not inherit that flag, so
            // the server finds the write end at 3, the number given to -displayfd.
            dup2(ready[1], 3);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<std::string> arguments = {"Xvfb", name, "-displayfd", "3",
                                                  "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                                                  "-ardelay", "60000"};
            arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            // Leaves without running the exit handlers or flushing the buffers copied from the
            // test process.
            _exit(127);
        }
        // While the parent held this end open, a server that died would never show as end of file
        // below.
        close(ready[1]);
        // The server writes its number here once it takes connections, and
        // closes the pipe unwritten when it cannot start.
        std::string written;
        pollfd wait{ready[0], POLLIN, 0};
        // The number may arrive in pieces, so reading goes on to the line end, the end of file, or
        // 30 seconds without data.
        while (poll(&wait, 1, 30000) > 0) {
            char buffer[16];
            const ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;
            written.append(buffer, static_cast<std::size_t>(n));
            if (written.find('\n') != std::string::npos) break;
        }
        close(ready[0]);
        // For ":3738" the server must have written "3738" and a line end. The members are set only
        // now, so they describe a server that takes connections.
        if (written == name.substr(1) + "\n") {
            pid_ = pid;
            name_ = name;
            return;
        }
        // The child has not been waited for yet, so its pid cannot have passed to another process,
        // even if it has already ended.
        kill(pid, SIGKILL);
        waitFor(pid, 10s);
    }
    throw std::runtime_error("no X server could be started");
}

XServer::~XServer() {
    // SIGTERM lets the server remove its lock file and socket; SIGKILL, which would leave them
    // behind, is kept for one that does not react.
    kill(pid_, SIGTERM);
    if (!waitFor(pid_, 10s)) {
        kill(pid_, SIGKILL);
        waitFor(pid_, 10s);
    }
}

Program::Program(const std::string& input, const std::optional<std::string>& display) {
    char directory[] = "/tmp/tourshow_test.XXXXXX";
    check(mkdtemp(directory) != nullptr, "mkdtemp");
    directory_ = directory;
    // The temporary stream is closed at the end of this statement, so the input is written out
    // before the child opens it.
    std::ofstream(directory_ + "/in", std::ios::binary) << input;
    pid_ = fork();
    check(pid_ >= 0, "fork");
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int in = open((directory_ + "/in").c_str(), O_RDONLY);
        // Output goes to files because a full pipe would block the program while the test is not
        // reading.
        const int out = open((directory_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((directory_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (display) setenv("DISPLAY", display->c_str(), 1);
        else unsetenv("DISPLAY");
        execl(TOURSHOW_PATH, TOURSHOW_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
}

Program::~Program() {
    if (running()) {
        kill(pid_, SIGKILL);
        status_ = waitFor(pid_, 10s);
    }
    // The files go first, since rmdir removes only an empty directory.
    for (const char* file : {"/in", "/out", "/err"}) unlink((directory_ + file).c_str());
    rmdir(directory_.c_str());
}

bool Program::running() {
    // A child can be collected only once, so its status is kept and the pid is not asked about
    // again.
    if (!status_) status_ = waitFor(pid_, 0ms);
    return !status_;
}

Outcome Program::finish(std::chrono::seconds timeout) {
    if (!status_) status_ = waitFor(pid_, timeout);
    Outcome outcome{readFile(directory_ + "/out"), readFile(directory_ + "/err"), status_.value_or(-1)};
    return outcome;
}

Outcome runToEnd(const std::string& input, const std::optional<std::string>& display) {
    // The temporary Program lives until the outcome has been read; its destructor then deletes the
    // files and kills a program that outlasted the timeout.
    return Program(input, display).finish();
}

Client::Client(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (display_ == nullptr) throw std::runtime_error("cannot open " + display);
    // Xlib keeps one handler for the whole process, and its default would end the test at the
    // first error.
    XSetErrorHandler(countError);
}

Client::~Client() {
    XCloseDisplay(display_);
}

unsigned long Client::waitForWindow(const std::string& title, Program& program) {
    ::Window found = 0;
    pollFor(60s, [&] {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                // A window may vanish after it was listed; these calls then return 0 and the
                // search goes on. The name is compared only once it was fetched, as it is null for
                // an untitled window.
                if (XFetchName(display_, children[i], &name) != 0 && name == title &&
                    XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                if (name != nullptr) XFree(name);
            }
            if (children != nullptr) XFree(children);
        }
        return found != 0 || !program.running();
    });
    return found;
}

std::vector<unsigned long> Client::pixels(unsigned long drawable) {
    // Xlib returns null when the area cannot be read, for instance from an unmapped window;
    // callers get an empty vector.
    XImage* image = XGetImage(display_, drawable, 0, 0, 1000, 700, AllPlanes, ZPixmap);
    std::vector<unsigned long> result;
    if (image == nullptr) return result;
    result.reserve(1000 * 700);
    // Rows follow one another, so the pixel at (x,y) has index y * 1000 + x.
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 1000; ++x) result.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return result;
}

// What the window ought to show, drawn by this server from the window's
// parameters: black, the caption in white "9x15" with the top of its ascent
// at (100,100), then thin white lines through the points.
std::vector<unsigned long> Client::reference(const std::vector<WindowPoint>& points) {
    const int screen = DefaultScreen(display_);
    const Pixmap pixmap = XCreatePixmap(display_, DefaultRootWindow(display_), 1000, 700,
                                        static_cast<unsigned>(DefaultDepth(display_, screen)));
    XFontStruct* font = XLoadQueryFont(display_, "9x15");
    if (font == nullptr) throw std::runtime_error("no font 9x15");
    XGCValues values{};
    values.foreground = BlackPixel(display_, screen);
    values.font = font->fid;
    // The line width stays at its default of 0, the thin line the program also uses; width 1 could
    // light different pixels.
    const GC gc = XCreateGC(display_, pixmap, GCForeground | GCFont, &values);
    // A new pixmap's contents are undefined, so it is painted black before the foreground turns
    // white.
    XFillRectangle(display_, pixmap, gc, 0, 0, 1000, 700);
    XSetForeground(display_, gc, WhitePixel(display_, screen));
    // XDrawString takes the baseline: with an ascent of 12, text whose top is at 100 is drawn at
    // 112.
    XDrawString(display_, pixmap, gc, 100, 100 + font->ascent, "TSP Tour", 8);
    std::vector<XPoint> lines;
    // Narrowing wraps as in the program's own drawing: 70000 becomes 4464.
    for (const WindowPoint p : points) lines.push_back({static_cast<short>(p.x), static_cast<short>(p.y)});
    XDrawLines(display_, pixmap, gc, lines.data(), static_cast<int>(lines.size()), CoordModeOrigin);
    std::vector<unsigned long> result = pixels(pixmap);
    XFreeGC(display_, gc);
    XFreeFont(display_, font);
    XFreePixmap(display_, pixmap);
    return result;
}

long Client::waitForDrawing(unsigned long window, const std::vector<WindowPoint>& points,
                            std::chrono::seconds timeout) {
    const std::vector<unsigned long> expected = reference(points);
    // Starts at all 700000 pixels, so a window that could never be read does not pass as equal.
    long different = static_cast<long>(expected.size());
    pollFor(timeout, [&] {
        const std::vector<unsigned long> shown = pixels(window);
        if (shown.size() != expected.size()) return false;
        different = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) different += shown[i] != expected[i];
        return different == 0;
    });
    return different;
}

void Client::focus(unsigned long window) {
    // XTEST keys go to the window with the focus, so this comes before key().
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void Client::key(bool press) {
    // XTEST wants a keycode, not a symbol. Press and release are separate calls, so a test can
    // hold the key down; getKey returns only after both.
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_a), press ? True : False, CurrentTime);
    XSync(display_, False);
}

void Client::clickMoveAndResize(unsigned long window) {
    // These positions are relative to the screen's root window, not to the program's window.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 500, 400, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), 520, 410, CurrentTime);
    XResizeWindow(display_, window, 1200, 800);
    XSync(display_, False);
}

void Client::expose(unsigned long window) {
    // A width and height of 0 reach to the window's edges, and True makes the server send the
    // Expose event.
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XSync(display_, False);
}

void Client::askToClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // which is the program.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void Client::exposeAndDestroy(unsigned long window) {
    // With the server held, the program's redraw can only be handled after
    // the window is gone.
    XGrabServer(display_);
    XClearArea(display_, window, 0, 0, 0, 0, True);
    XDestroyWindow(display_, window);
    // The ungrab waits in Xlib's buffer until XSync sends it; until then the server serves no
    // other client.
    XUngrabServer(display_);
    XSync(display_, False);
}
