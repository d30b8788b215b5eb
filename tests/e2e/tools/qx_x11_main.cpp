// qx-x11: what the end-to-end tests need of a window manager, for the top-level
// window of one process, found by its _NET_WM_PID.
//
//   qx-x11 wait PID [SECONDS]   until the window is mapped; prints "X Y WIDTH HEIGHT"
//   qx-x11 geometry PID         prints "X Y WIDTH HEIGHT viewable|hidden"
//   qx-x11 resize PID W H       resizes the window
//   qx-x11 move PID X Y         moves it
//   qx-x11 unmap PID            unmaps it (as if hidden elsewhere)
//   qx-x11 close PID            sends WM_DELETE_WINDOW, as a title bar's close button does
//
// Exit code 0 on success, 1 when no such window exists (in time), 2 on bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
  if (argc < 3) {
    std::fprintf(stderr, "usage: qx-x11 wait|geometry|resize|unmap|close PID [args]\n");
    return 2;
  }
  const std::string cmd = argv[1];
  const unsigned long pid = std::strtoul(argv[2], nullptr, 10);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "qx-x11: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(&ignore_errors);
  int code = 0;
  if (cmd == "wait") {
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
