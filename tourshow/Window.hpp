#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "tourshow/MapToWindow.hpp"

// A small window-and-drawing layer over Xlib: one display, top-level windows
// that keep their picture and redraw it whole at every exposure, and a key
// wait over each window's queued key events. Xlib itself stays in Window.cpp.
namespace graphics {

// The open display, handed by runGraphics to its action.
class Graphics;
// An open window, handed by withWindow_ to its action.
class Window;

// A string whose left edge is at.x and the top of whose font ascent is at.y.
struct Text {
    WindowPoint at;
    std::string string;
};
// Lines from each point to the next. The points are asked for when the
// picture is first drawn, and kept for every later redraw.
struct Polyline {
    std::function<std::vector<WindowPoint>()> points;
};
using Picture = std::variant<Text, Polyline>;

// Opens the display named by "DISPLAY" (":0.0" when unset) and runs action
// with it. X protocol errors are written to standard output as they come, and
// the run goes on. A failure of the action is written to standard output with
// a line end. Returns when the action has ended or its last window has been
// closed from outside; closes the display. Throws Failure when the display
// cannot be opened.
void runGraphics(const std::function<void(Graphics&)>& action);

// Opens a top-level window of size pixels titled title, mapped and raised,
// its events queued from now on, and runs action with it; the window closes
// when the action ends or fails. Throws Failure(message::noFont), with the
// window closed, when the server font "9x15" cannot be loaded.
void withWindow_(Graphics& graphics, const std::string& title, Extent size,
                 const std::function<void(Window&)>& action);

// Adds picture on top of the window's stored picture, and draws it at once
// when the window has been exposed. Throws what the picture's points throw.
void drawInWindow(Window& window, Picture picture);

// The string in white on a transparent background, in the font "9x15".
Picture text(WindowPoint at, std::string string);

// Thin white lines joining the points in order; each coordinate reaches the
// X server reduced modulo 65536 into a signed 16-bit value.
Picture polyline(std::function<std::vector<WindowPoint>()> points);

// Waits until the window's queue has given a key press and, after it, a key
// release, and gives the released key's symbol. Events that came before the
// call count. Throws what a redraw meanwhile throws.
unsigned long getKey(Window& window);

}  // namespace graphics
