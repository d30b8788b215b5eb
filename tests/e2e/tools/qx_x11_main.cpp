// qx-x11: what the end-to-end tests need of a window manager, for the top-level
// window of one process, found by its _NET_WM_PID.
//
//   qx-x11 wait PID [SECONDS]   until the window is mapped; prints "X Y WIDTH HEIGHT"
//   qx-x11 geometry PID         prints "X Y WIDTH HEIGHT viewable|hidden"
//   qx-x11 resize PID W H       resizes the window
//   qx-x11 move PID X Y         moves it
//   qx-x11 unmap PID            unmaps it (as if hidden elsewhere)
//   qx-x11 close PID            sends WM_DELETE_WINDOW, as a title bar's close button does
//   qx-x11 dialog PID [SECONDS] until a dialog of the process (a window transient
//                               for another) is mapped; prints its window id
//   qx-x11 type WINDOW TEXT     focuses the window and types TEXT (ASCII) on the keyboard
//   qx-x11 key WINDOW KEY       focuses it and presses KEY: a key name (Return,
//                               Escape), "ctrl+" before one for a shortcut
//   qx-x11 clipboard [SECONDS]  prints the CLIPBOARD selection as UTF-8
//   qx-x11 step WINDOW key|type ARG [SECONDS]
//                               as key or type, once the window is ready for it
//                               (mapped, focused, drawn and idle); then waits until
//                               it has taken the input in: it drew something new and
//                               is idle again, or it is gone. Exit code 3 when it
//                               showed nothing of the input in time (the key was lost)
//
// The keyboard goes through the XTEST extension, so the application sees the
// events a real keyboard makes.
//
// Exit code 0 on success, 1 when no such window exists (in time), 2 on bad use.
//
// "Drawn and idle" is read from the window's pixels: a window whose picture has
// not changed for a quiet spell has handled what it was given (a GTK dialog has
// drawn its file list, opened its location field, completed a typed path).
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int ignore_errors(Display*, XErrorEvent*) { return 0; }

bool window_pid(Display* d, Window w, Atom pid_atom, unsigned long& pid) {
  Atom type;
  int format;
  unsigned long n, rest;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &rest, &data) != Success ||
      data == nullptr)
    return false;
  bool ok = type == XA_CARDINAL && format == 32 && n == 1;
  if (ok) pid = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return ok;
}

// The largest window of the process among the root's children (and their
// children, for window managers that reparent).
Window find_window(Display* d, unsigned long pid, bool mapped_only) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  std::vector<Window> todo{DefaultRootWindow(d)};
  Window best = 0;
  long best_area = -1;
  for (int depth = 0; depth < 2 && !todo.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parent : todo) {
      Window root_ret, parent_ret;
      Window* children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(d, parent, &root_ret, &parent_ret, &children, &n)) continue;
      for (unsigned int i = 0; i < n; ++i) {
        next.push_back(children[i]);
        unsigned long p = 0;
        if (!window_pid(d, children[i], pid_atom, p) || p != pid) continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.c_class != InputOutput) continue;
        if (mapped_only && a.map_state != IsViewable) continue;
        long area = static_cast<long>(a.width) * a.height;
        if (area > best_area) {
          best = children[i];
          best_area = area;
        }
      }
      if (children != nullptr) XFree(children);
    }
    todo = std::move(next);
  }
  return best;
}

bool transient(Display* d, Window w) {
  Window owner = 0;
  return XGetTransientForHint(d, w, &owner) != 0 && owner != 0;
}

// A mapped window of the process that is transient for another: a dialog.
Window find_dialog(Display* d, unsigned long pid) {
  Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
  Window root_ret, parent_ret;
  Window* children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent_ret, &children, &n)) return 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) {
    unsigned long p = 0;
    XWindowAttributes a;
    if (window_pid(d, children[i], pid_atom, p) && p == pid && XGetWindowAttributes(d, children[i], &a) &&
        a.c_class == InputOutput && a.map_state == IsViewable && transient(d, children[i]))
      found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

template <typename F>
bool wait_until(double seconds, F&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// Gives the window the keyboard focus (no window manager does it here) and
// waits until the server says it has it.
bool focus(Display* d, Window w) {
  XRaiseWindow(d, w);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  return wait_until(5, [&] {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(d, &f, &revert);
    return f == w;
  });
}

bool viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) != 0 && a.map_state == IsViewable;
}

// The window's picture, as bytes, of its part on the screen (the server reads
// no other); nothing when the server gave none.
std::optional<std::string> picture(Display* d, Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  const int left = std::max(0, -x), top = std::max(0, -y);
  const int right = std::min(a.width, DisplayWidth(d, DefaultScreen(d)) - x);
  const int bottom = std::min(a.height, DisplayHeight(d, DefaultScreen(d)) - y);
  if (right <= left || bottom <= top) return std::string();
  XImage* image = XGetImage(d, w, left, top, static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height));
  XDestroyImage(image);
  return bytes;
}

// How long a picture must stay the same to count as idle: longer than a frame
// of any redraw in progress, shorter than a text cursor's blink.
constexpr std::chrono::milliseconds kQuietSpell{250};

enum class Settled { Idle, Gone, Late };

// Waits until the window's picture has stayed the same for the quiet spell and,
// when `before` is given, differs from it; `seen` gets that picture. Gone when
// the window is unmapped.
Settled settle(Display* d, Window w, double seconds, const std::string* before, std::string* seen = nullptr) {
  std::optional<std::string> last;
  auto since = std::chrono::steady_clock::now();
  Settled result = Settled::Late;
  wait_until(seconds, [&] {
    if (!viewable(d, w)) {
      result = Settled::Gone;
      return true;
    }
    std::optional<std::string> now = picture(d, w);
    if (!now) return false;
    const auto t = std::chrono::steady_clock::now();
    if (!last || *now != *last) {
      last = std::move(now);
      since = t;
      return false;
    }
    if (t - since < kQuietSpell || (before != nullptr && *last == *before)) return false;
    result = Settled::Idle;
    if (seen != nullptr) *seen = *last;
    return true;
  });
  return result;
}

void press(Display* d, KeyCode code, bool shift, bool ctrl) {
  const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
  const KeyCode ctrl_code = XKeysymToKeycode(d, XK_Control_L);
  if (ctrl) XTestFakeKeyEvent(d, ctrl_code, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
  if (ctrl) XTestFakeKeyEvent(d, ctrl_code, False, CurrentTime);
  XSync(d, False);
  // One key at a time, as a person types: the application reads each before the next.
  std::this_thread::sleep_for(std::chrono::milliseconds(8));
}

// Types a key symbol, with Shift where the keyboard map puts it on the second level.
bool type_keysym(Display* d, KeySym sym, bool ctrl) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return false;
  const bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym;
  press(d, code, shift, ctrl);
  return true;
}

// Types TEXT ("type") or presses a key ("key": a key name, "ctrl+" before one
// for a shortcut) into the focused window. 0, or 2 for what the keyboard lacks.
int send_input(Display* d, const std::string& how, const char* arg) {
  if (how == "type") {
    for (const char* c = arg; *c != '\0'; ++c)
      if (!type_keysym(d, static_cast<KeySym>(static_cast<unsigned char>(*c)), false)) return 2;
    return 0;
  }
  std::string name = arg;
  const bool ctrl = name.rfind("ctrl+", 0) == 0;
  if (ctrl) name.erase(0, 5);
  const KeySym sym = XStringToKeysym(name.c_str());
  return sym != NoSymbol && type_keysym(d, sym, ctrl) ? 0 : 2;
}

// The CLIPBOARD selection as UTF-8 text, asked of its owner as any application would.
bool read_clipboard(Display* d, double seconds, std::string& out) {
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom property = XInternAtom(d, "QX_CLIPBOARD", False);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
  XFlush(d);
  bool answered = false;
  bool ok = false;
  wait_until(seconds, [&] {
    XEvent e;
    while (XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) {
      answered = true;
      if (e.xselection.property == None) return true;
      Atom type;
      int format;
      unsigned long n, rest;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &rest, &data) ==
              Success &&
          data != nullptr) {
        out.assign(reinterpret_cast<char*>(data), n);
        ok = true;
        XFree(data);
      }
      return true;
    }
    return answered;
  });
  XDestroyWindow(d, w);
  return ok;
}

void print_geometry(Display* d, Window w, bool with_state) {
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  if (with_state)
    std::printf("%d %d %d %d %s\n", x, y, a.width, a.height, a.map_state == IsViewable ? "viewable" : "hidden");
  else
    std::printf("%d %d %d %d\n", x, y, a.width, a.height);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (argc < 3 && cmd != "clipboard") {
    std::fprintf(stderr, "usage: qx-x11 wait|geometry|resize|move|unmap|close|dialog PID [args], type|key WINDOW ARG, "
                 "step WINDOW key|type ARG [SECONDS], clipboard\n");
    return 2;
  }
  const unsigned long pid = argc > 2 ? std::strtoul(argv[2], nullptr, 0) : 0;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "qx-x11: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(&ignore_errors);
  int code = 0;
  if (cmd == "clipboard") {
    std::string text;
    if (read_clipboard(d, argc > 2 ? std::atof(argv[2]) : 5.0, text)) std::fwrite(text.data(), 1, text.size(), stdout);
    else code = 1;
  } else if (cmd == "dialog") {
    Window w = 0;
    if (wait_until(argc > 3 ? std::atof(argv[3]) : 20.0, [&] { return (w = find_dialog(d, pid)) != 0; }))
      std::printf("%lu\n", w);
    else
      code = 1;
  } else if (cmd == "step" && argc >= 5 && (std::string(argv[3]) == "key" || std::string(argv[3]) == "type")) {
    const Window w = static_cast<Window>(pid);
    const double seconds = argc > 5 ? std::atof(argv[5]) : 20.0;
    int dummy = 0;
    std::string before;
    if (!XTestQueryExtension(d, &dummy, &dummy, &dummy, &dummy)) {
      std::fprintf(stderr, "qx-x11: the display has no XTEST extension\n");
      code = 2;
    } else if (!wait_until(seconds, [&] { return viewable(d, w); }) || !focus(d, w) ||
               settle(d, w, seconds, nullptr, &before) != Settled::Idle) {
      code = 1;
    } else if ((code = send_input(d, argv[3], argv[4])) == 0 && settle(d, w, seconds, &before) == Settled::Late) {
      code = 3;
    }
  } else if ((cmd == "type" || cmd == "key") && argc == 4) {
    const Window w = static_cast<Window>(pid);
    int dummy = 0;
    if (!XTestQueryExtension(d, &dummy, &dummy, &dummy, &dummy)) {
      std::fprintf(stderr, "qx-x11: the display has no XTEST extension\n");
      code = 2;
    } else if (!focus(d, w)) {
      code = 1;
    } else {
      code = send_input(d, cmd, argv[3]);
    }
  } else if (cmd == "wait") {
    const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    Window w = 0;
    while ((w = find_window(d, pid, true)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (w == 0) code = 1;
    else print_geometry(d, w, false);
  } else {
    Window w = find_window(d, pid, false);
    if (w == 0) {
      code = 1;
    } else if (cmd == "geometry") {
      print_geometry(d, w, true);
    } else if (cmd == "resize" && argc == 5) {
      XResizeWindow(d, w, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    } else if (cmd == "move" && argc == 5) {
      XMoveWindow(d, w, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (cmd == "unmap") {
      XUnmapWindow(d, w);
    } else if (cmd == "close") {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, w, False, NoEventMask, &e);
    } else {
      code = 2;
    }
  }
  XSync(d, False);
  XCloseDisplay(d);
  return code;
}
