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
//
// The keyboard goes through the XTEST extension, so the application sees the
// events a real keyboard makes.
//
// Exit code 0 on success, 1 when no such window exists (in time), 2 on bad use.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::fprintf(stderr, "usage: qx-x11 wait|geometry|resize|move|unmap|close|dialog PID [args], type|key WINDOW ARG, clipboard\n");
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
  } else if ((cmd == "type" || cmd == "key") && argc == 4) {
    const Window w = static_cast<Window>(pid);
    int dummy = 0;
    if (!XTestQueryExtension(d, &dummy, &dummy, &dummy, &dummy)) {
      std::fprintf(stderr, "qx-x11: the display has no XTEST extension\n");
      code = 2;
    } else if (!focus(d, w)) {
      code = 1;
    } else if (cmd == "type") {
      for (const char* c = argv[3]; *c != '\0' && code == 0; ++c)
        if (!type_keysym(d, static_cast<KeySym>(static_cast<unsigned char>(*c)), false)) code = 2;
    } else {
      std::string name = argv[3];
      const bool ctrl = name.rfind("ctrl+", 0) == 0;
      if (ctrl) name.erase(0, 5);
      const KeySym sym = XStringToKeysym(name.c_str());
      if (sym == NoSymbol || !type_keysym(d, sym, ctrl)) code = 2;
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
