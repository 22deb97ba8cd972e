#include "tourshow/Window.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

#include "point/Failure.hpp"
#include "tourshow/PolylinePieces.hpp"

// One thread does it all: the action runs, and whenever it waits for a key
// the display's events are handled in their order of arrival. The server
// sends a window's events from its creation on and Xlib holds them until
// they are read, so nothing that happens while the action draws is lost.

namespace graphics {

namespace {

// Only key events are queued: nothing that reads the queue wants any other.
struct KeyEvent {
    KeySym symbol;
    bool pressed;
};

// A picture as the window keeps it: a polyline's points in the server's
// 16-bit form once it has been drawn.
struct StoredPicture {
    Picture picture;
    std::optional<std::vector<XPoint>> points;
};

// Raised when the last open window has been closed from outside: the action
// is abandoned and runGraphics returns as after a complete run.
struct LastWindowClosed {};

}  // namespace

class Graphics {
public:
    Display* display;
    std::vector<Window*> open;
    // The most points that one PolyLine request can carry on this display.
    std::size_t requestPoints;
};

class Window {
public:
    explicit Window(Graphics& g) : graphics(g) {}

    Graphics& graphics;
    XID id = 0;
    XFontStruct* font = nullptr;
    GC gc = nullptr;
    bool exposed = false;
    bool closed = false;
    std::vector<StoredPicture> pictures;
    std::deque<KeyEvent> keys;
};

namespace {

short wrap16(std::int64_t value) {
    return static_cast<short>(static_cast<std::uint16_t>(value));
}

std::size_t requestPoints(Display* display) {
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) units = XMaxRequestSize(display);
    // A PolyLine request takes three 4-byte units before its points, one
    // more when its length needs the extended form; each point takes one.
    return static_cast<std::size_t>(std::clamp<long>(units - 4, 2, INT_MAX));
}

void draw(Window& window, StoredPicture& stored) {
    Display* display = window.graphics.display;
    if (const auto* text = std::get_if<Text>(&stored.picture)) {
        XDrawString(display, window.id, window.gc, wrap16(text->at.x),
                    wrap16(std::int64_t{text->at.y} + window.font->ascent), text->string.data(),
                    static_cast<int>(std::min<std::size_t>(text->string.size(), INT_MAX)));
        return;
    }
    if (!stored.points) {
        const std::vector<WindowPoint> points = std::get<Polyline>(stored.picture).points();
        std::vector<XPoint> serverPoints(points.size());
        std::transform(points.begin(), points.end(), serverPoints.begin(),
                       [](WindowPoint p) { return XPoint{wrap16(p.x), wrap16(p.y)}; });
        stored.points = std::move(serverPoints);
    }
    // A request beyond the server's limit would fail whole, so a long
    // polyline goes in pieces that share their end points.
    for (const PolylinePiece piece : polylinePieces(stored.points->size(), window.graphics.requestPoints)) {
        XDrawLines(display, window.id, window.gc, stored.points->data() + piece.first,
                   static_cast<int>(piece.count), CoordModeOrigin);
    }
}

void redraw(Window& window) {
    XClearWindow(window.graphics.display, window.id);
    for (StoredPicture& stored : window.pictures) draw(window, stored);
    XFlush(window.graphics.display);
}

// Takes the window off the open list and frees what it holds; destroys it
// unless the server already has.
void close(Window& window, bool destroy) {
    if (window.closed) return;
    window.closed = true;
    Display* display = window.graphics.display;
    std::erase(window.graphics.open, &window);
    if (window.gc != nullptr) XFreeGC(display, window.gc);
    if (window.font != nullptr) XFreeFont(display, window.font);
    if (destroy) XDestroyWindow(display, window.id);
    XFlush(display);
}

void handleNextEvent(Graphics& graphics) {
    XEvent event;
    XNextEvent(graphics.display, &event);
    const auto found = std::find_if(graphics.open.begin(), graphics.open.end(),
                                    [&](const Window* w) { return w->id == event.xany.window; });
    if (found == graphics.open.end()) return;
    Window& window = **found;
    switch (event.type) {
    case KeyPress:
    case KeyRelease: {
        KeySym symbol = NoSymbol;
        char typed[32];
        XLookupString(&event.xkey, typed, sizeof typed, &symbol, nullptr);
        if (symbol != NoSymbol) window.keys.push_back({symbol, event.type == KeyPress});
        break;
    }
    case Expose:
        // The only exposures: nothing here copies areas, so no
        // GraphicsExpose ever comes.
        window.exposed = true;
        // One redraw covers every exposure already waiting.
        while (XCheckTypedWindowEvent(graphics.display, window.id, Expose, &event)) {
        }
        redraw(window);
        break;
    case ClientMessage:
    case DestroyNotify:
        // Any client message is taken as the window manager's close request.
        close(window, event.type == ClientMessage);
        if (graphics.open.empty()) throw LastWindowClosed{};
        break;
    default:
        // Buttons, pointer motion and size changes are selected, but
        // nothing here waits for them.
        break;
    }
}

// Xlib gives an error handler nothing but the display and the error, and
// nothing more is needed: the report goes straight to standard output.
int reportError(Display* display, XErrorEvent* error) {
    char text[1000];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::printf("%s%s\n", message::xError, text);
    return 0;
}

}  // namespace

void runGraphics(const std::function<void(Graphics&)>& action) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    const std::string name = fromEnvironment != nullptr ? fromEnvironment : ":0.0";
    // Installed first and kept until the display is closed: closing it
    // reports the errors of the last requests.
    struct ErrorReport {
        XErrorHandler previous = XSetErrorHandler(reportError);
        ~ErrorReport() { XSetErrorHandler(previous); }
    } errorReport;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.c_str()), XCloseDisplay);
    if (!display) throw Failure(std::string(message::noDisplay) + name + ")\n");
    Graphics graphics{display.get(), {}, requestPoints(display.get())};
    try {
        action(graphics);
    } catch (const LastWindowClosed&) {
    } catch (const std::exception& failure) {
        std::printf("%s\n", failure.what());
    }
}

void withWindow_(Graphics& graphics, const std::string& title, Extent size,
                 const std::function<void(Window&)>& action) {
    Display* display = graphics.display;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.bit_gravity = NorthWestGravity;
    attributes.backing_store = WhenMapped;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | ExposureMask | StructureNotifyMask;
    Window window(graphics);
    window.id = XCreateWindow(display, RootWindow(display, screen), 0, 0,
                              static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 1,
                              CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWBitGravity | CWBackingStore | CWEventMask, &attributes);
    graphics.open.push_back(&window);
    struct Closer {
        Window& window;
        ~Closer() { close(window, true); }
    } closer{window};

    XStoreName(display, window.id, title.c_str());
    XSetIconName(display, window.id, title.c_str());
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window.id, &deleteWindow, 1);
    XMapRaised(display, window.id);

    window.font = XLoadQueryFont(display, "9x15");
    if (window.font == nullptr) throw Failure(message::noFont);
    XGCValues values{};
    values.foreground = WhitePixel(display, screen);
    values.background = BlackPixel(display, screen);
    values.font = window.font->fid;
    values.line_width = 0;
    values.line_style = LineSolid;
    window.gc = XCreateGC(display, window.id, GCForeground | GCBackground | GCFont | GCLineWidth | GCLineStyle,
                          &values);
    action(window);
}

void drawInWindow(Window& window, Picture picture) {
    window.pictures.push_back({std::move(picture), std::nullopt});
    if (window.exposed && !window.closed) {
        draw(window, window.pictures.back());
        XFlush(window.graphics.display);
    }
}

Picture text(WindowPoint at, std::string string) {
    return Text{at, std::move(string)};
}

Picture polyline(std::function<std::vector<WindowPoint>()> points) {
    return Polyline{std::move(points)};
}

unsigned long getKey(Window& window) {
    bool pressed = false;
    for (;;) {
        while (window.keys.empty()) handleNextEvent(window.graphics);
        const KeyEvent key = window.keys.front();
        window.keys.pop_front();
        if (!pressed) {
            pressed = key.pressed;
        } else if (!key.pressed) {
            return key.symbol;
        }
    }
}

}  // namespace graphics
