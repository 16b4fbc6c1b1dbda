/*
 * Lets tests observe and drive windows on the test X server from outside the program under test:
 * find windows by title, read their geometry and pixels, save screenshots, focus and close them,
 * and fake key presses. All functions share one lazily opened Xlib connection whose error handler
 * ignores X errors, and each returns an empty value (0, an empty string or vector) when that
 * connection could not be opened. WaitUntil, polling every 20 ms, underlies the waits for windows
 * and focus.
 */
#include "support/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Windows come and go while the tests look at them (a program ends, a box is
// dismissed): a request about a window that is gone is no reason to stop.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// Opened on first use and kept for the rest of the process, with the error handler installed
// before the open. A failed open is cached as null too, and every caller then does nothing.
Display* Connection() {
    static Display* display = [] {
        XSetErrorHandler(IgnoreErrors);
        return XOpenDisplay(nullptr);
    }();
    return display;
}

// Splits milliseconds into seconds and nanoseconds, e.g. 1500 becomes {1, 500000000}, because
// nanosleep rejects a nanosecond field of a whole second or more.
void SleepMs(int ms) {
    const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&pause, nullptr);
}

std::string NameOf(Display* display, Window window) {
    // _NET_WM_NAME holds UTF-8; WM_NAME is the fallback.
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 16384 bytes of title are read; a property of
    // another type falls through to WM_NAME.
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        std::string name(reinterpret_cast<char*>(data), count);
        XFree(data);
        return name;
    }
    // Data can be returned even when the type did not match, so it is freed before the fallback.
    if (data != nullptr) XFree(data);
    char* plain = nullptr;
    std::string name;
    if (XFetchName(display, window, &plain) != 0 && plain != nullptr) {
        name = plain;
        XFree(plain);
    }
    return name;
}

std::vector<Window> Children(Display* display, Window parent) {
    Window root = 0, up = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, parent, &root, &up, &list, &count) != 0) {
        result.assign(list, list + count);
        if (list != nullptr) XFree(list);
    }
    return result;
}

// Top-level windows and their direct children.
std::vector<Window> Candidates(Display* display) {
    std::vector<Window> all;
    for (Window top : Children(display, DefaultRootWindow(display))) {
        all.push_back(top);
        for (Window child : Children(display, top)) all.push_back(child);
    }
    return all;
}

// A window whose program has ended lingers until the X server notices the
// closed connection; a test starting the same program again must not find it.
bool OwnerEnded(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool ended = false;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
        // Xlib returns 32-bit properties as an array of long, so the value is read as unsigned
        // long even where long is 64 bits.
        const auto pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        // Signal 0 only probes for the process; ESRCH means no such process, while any other
        // outcome, such as lacking permission, leaves the window counted as live.
        ended = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    }
    if (data != nullptr) XFree(data);
    return ended;
}

}  // namespace

XWindowId FindXWindow(const std::string& name, bool prefix) {
    Display* display = Connection();
    if (display == nullptr) return 0;
    for (Window window : Candidates(display)) {
        const std::string found = NameOf(display, window);
        // With prefix, rfind at position 0 is a starts-with test; the first match in
        // top-level-then-child order wins, and the owner check runs only once a name matches.
        if ((prefix ? found.rfind(name, 0) == 0 : found == name) && !OwnerEnded(display, window)) return window;
    }
    return 0;
}

XWindowId WaitForXWindow(const std::string& name, int timeoutMs, bool prefix) {
    XWindowId found = 0;
    // The lambda stores the match as a side effect so the id outlives the wait; 0 means nothing
    // matched within timeoutMs.
    WaitUntil([&] { return (found = FindXWindow(name, prefix)) != 0; }, timeoutMs);
    return found;
}

std::vector<std::string> XWindowNames() {
    std::vector<std::string> names;
    Display* display = Connection();
    if (display == nullptr) return names;
    for (Window window : Candidates(display)) {
        std::string name = NameOf(display, window);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::string XWindowName(XWindowId window) {
    Display* display = Connection();
    return display == nullptr ? std::string() : NameOf(display, window);
}

XWindowInfo QueryXWindow(XWindowId window) {
    XWindowInfo geometry;
    Display* display = Connection();
    XWindowAttributes attributes{};
    if (display == nullptr || XGetWindowAttributes(display, window, &attributes) == 0) return geometry;
    Window child = 0;
    // Translating the window's own origin into root coordinates gives its position on screen,
    // including any offset from a parent frame.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x, &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    geometry.viewable = attributes.map_state == IsViewable;
    return geometry;
}

uint32_t XWindowPixel(XWindowId window, int x, int y) {
    Display* display = Connection();
    if (display == nullptr) return 0;
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);  // 24-bit TrueColor
    XDestroyImage(image);
    return pixel;
}

std::vector<uint32_t> XWindowImage(XWindowId window, int& width, int& height) {
    std::vector<uint32_t> pixels;
    Display* display = Connection();
    XWindowAttributes attributes{};
    width = height = 0;
    if (display == nullptr || XGetWindowAttributes(display, window, &attributes) == 0) return pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    width = attributes.width;
    height = attributes.height;
    // Row-major: pixel (x, y) sits at y * width + x, e.g. (3, 2) in a 640-wide window at index
    // 1283.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

void SaveXImage(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
    const std::string raw = path + ".rgb";
    FILE* file = std::fopen(raw.c_str(), "wb");
    if (file == nullptr) return;
    for (const uint32_t pixel : pixels) {
        // Each 0xRRGGBB value is written as three bytes in red, green, blue order, the layout of
        // the rgb: input given to convert.
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
    // ImageMagick's convert reads the raw file at the given size and depth and writes the format
    // implied by the extension of path, deleting the raw file on success.
    const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                                " -depth 8 rgb:'" + raw + "' '" + path + "' && rm -f '" + raw + "'";
    // On any failure, including convert being absent, the raw file is removed here instead and no
    // image is left.
    if (std::system(command.c_str()) != 0) std::remove(raw.c_str());
}

void XScreenSize(int& width, int& height) {
    Display* display = Connection();
    width = display == nullptr ? 0 : DisplayWidth(display, DefaultScreen(display));
    height = display == nullptr ? 0 : DisplayHeight(display, DefaultScreen(display));
}

void FocusXWindow(XWindowId window) {
    Display* display = Connection();
    if (display == nullptr) return;
    // Focus can only go to a mapped window: one found just after its program
    // created it may not be mapped yet, and the request would be dropped.
    bool gone = false;
    // A window still unmapped after 5 seconds gets the focus attempts anyway; only a vanished
    // window stops here.
    WaitUntil(
        [&] {
            XWindowAttributes attributes{};
            gone = XGetWindowAttributes(display, window, &attributes) == 0;
            return gone || attributes.map_state == IsViewable;
        },
        5000);
    if (gone) return;
    // Raise and focus are repeated for up to a second until the server reports the window focused;
    // XSync makes each request land before the query. A window that never takes focus is left as
    // it is, with no error.
    WaitUntil(
        [&] {
            XRaiseWindow(display, window);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        },
        1000);
}

void CloseXWindow(XWindowId window) {
    Display* display = Connection();
    if (display == nullptr) return;
    XEvent event{};
    // The WM_PROTOCOLS message a window manager sends when the user clicks close, so the program
    // runs its own close handling rather than being killed.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void XKeyDown(unsigned keycode) {
    Display* display = Connection();
    if (display == nullptr) return;
    // XTest injects the key at server level, so it reaches whichever window has focus; keycode is
    // a server keycode, not a keysym, and XSync returns only after the server has processed it.
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XSync(display, False);
}

void XKeyUp(unsigned keycode) {
    Display* display = Connection();
    if (display == nullptr) return;
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
}

// Holding the key for holdMs lets a program that samples key state between frames see it down.
void PressXKey(unsigned keycode, int holdMs) {
    XKeyDown(keycode);
    SleepMs(holdMs);
    XKeyUp(keycode);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // Checks at once, then every 20 ms, for timeoutMs / 20 + 1 tries: 1000 ms gives 51. A timeout
    // of 0 still checks once, a negative one never, and a sleep follows even the last failed
    // check.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (condition()) return true;
        SleepMs(20);
    }
    return false;
}
