// Xlib behind x_screen.h. Input is sent as the X server would deliver it to
// the window; the pointer is really moved, so the window sees it arrive.
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <thread>

namespace wt {

struct XScreen::Impl {
  Display* dpy = nullptr;
  Window win = 0;
  int w = 0, h = 0;
  std::pair<int, int> at{0, 0};
};

namespace {

// Xlib's default ends the process at an X error, in five lines. A window
// listed a moment ago may be gone by the next request (SDL makes and destroys
// a small one while it sets up GL; a game that died leaves none): that is no
// error here, as the test's own checks and the game's exit status tell what
// happened. Any other error is said in one line. Only for this file's own
// requests: the windows' own errors stay fatal.
int tolerate(Display* dpy, XErrorEvent* e) {
  if (e->error_code == BadWindow) return 0;
  char text[160] = {};
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error from request %d: %s\n", program_invocation_short_name, int(e->request_code),
               text);
  return 0;
}

struct Tolerant {
  XErrorHandler before = XSetErrorHandler(tolerate);
  ~Tolerant() { XSetErrorHandler(before); }
};

}  // namespace

XScreen::XScreen() : d_(std::make_unique<Impl>()) { d_->dpy = XOpenDisplay(nullptr); }

XScreen::~XScreen() {
  if (d_->dpy) XCloseDisplay(d_->dpy);
}

bool XScreen::open() const { return d_->dpy != nullptr; }
int XScreen::width() const { return d_->w; }
int XScreen::height() const { return d_->h; }

bool XScreen::find_window(pid_t pid) {
  const Tolerant tolerant;
  Display* dpy = d_->dpy;
  const Atom wm_pid = XInternAtom(dpy, "_NET_WM_PID", True);
  if (wm_pid == None) return false;
  Window root_ret, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &kids, &n)) return false;
  for (unsigned k = 0; k < n && !d_->win; ++k) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* prop = nullptr;
    if (XGetWindowProperty(dpy, kids[k], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &prop) ==
            Success &&
        prop && items == 1 && *reinterpret_cast<unsigned long*>(prop) == static_cast<unsigned long>(pid)) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, kids[k], &a) && a.map_state == IsViewable) {
        d_->win = kids[k];
        d_->w = a.width;
        d_->h = a.height;
      }
    }
    if (prop) XFree(prop);
  }
  if (kids) XFree(kids);
  return d_->win != 0;
}

std::pair<int, int> XScreen::place(double x, double y, double lw, double lh) const {
  const double s = std::min(d_->w / lw, d_->h / lh);
  return {int(std::lround((d_->w - lw * s) / 2 + x * s)), int(std::lround((d_->h - lh * s) / 2 + y * s))};
}

void XScreen::move(std::pair<int, int> p) {
  const Tolerant tolerant;
  XWarpPointer(d_->dpy, None, d_->win, 0, 0, 0, 0, p.first, p.second);
  XSync(d_->dpy, False);
  d_->at = p;
}

void XScreen::click() {
  const Tolerant tolerant;
  for (int type : {ButtonPress, ButtonRelease}) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d_->dpy;
    e.xbutton.window = d_->win;
    e.xbutton.root = DefaultRootWindow(d_->dpy);
    e.xbutton.x = e.xbutton.x_root = d_->at.first;
    e.xbutton.y = e.xbutton.y_root = d_->at.second;
    e.xbutton.button = Button1;
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    e.xbutton.same_screen = True;
    XSendEvent(d_->dpy, d_->win, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    XSync(d_->dpy, False);
    // Held for a few frames, as a finger would.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

void XScreen::close() {
  const Tolerant tolerant;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = d_->win;
  e.xclient.message_type = XInternAtom(d_->dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d_->dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d_->dpy, d_->win, False, NoEventMask, &e);
  XSync(d_->dpy, False);
}

eng::Image XScreen::grab() {
  const Tolerant tolerant;
  eng::Image img;
  XImage* x = XGetImage(d_->dpy, d_->win, 0, 0, unsigned(d_->w), unsigned(d_->h), AllPlanes, ZPixmap);
  if (!x) return img;
  img.w = d_->w;
  img.h = d_->h;
  img.rgba.resize(std::size_t(img.w) * std::size_t(img.h) * 4);
  auto channel = [](unsigned long p, unsigned long mask) {
    return std::uint8_t((p & mask) >> __builtin_ctzl(mask));
  };
  for (int y = 0; y < img.h; ++y) {
    for (int xx = 0; xx < img.w; ++xx) {
      const unsigned long p = XGetPixel(x, xx, y);
      std::uint8_t* o = img.rgba.data() + (std::size_t(y) * std::size_t(img.w) + std::size_t(xx)) * 4;
      o[0] = channel(p, x->red_mask);
      o[1] = channel(p, x->green_mask);
      o[2] = channel(p, x->blue_mask);
      o[3] = 255;
    }
  }
  XDestroyImage(x);
  return img;
}

}  // namespace wt
