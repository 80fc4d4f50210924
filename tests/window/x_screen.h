// The pointer and the screen of the X server, as another process's player
// would use them: find a process's window, move the pointer, click, close the
// window, read its pixels back. Kept apart so Xlib's macros meet no other header.
#pragma once

#include <sys/types.h>

#include <memory>
#include <utility>

#include "platform/backend/sdl_gl/window_backend.h"

namespace wt {

class XScreen {
 public:
  XScreen();  // the display of $DISPLAY
  ~XScreen();
  bool open() const;

  // Finds the viewable top-level window of the process; false until it shows.
  bool find_window(pid_t pid);
  int width() const;
  int height() const;

  // A point given in a layout of lw x lh (a room or the GUI), letterboxed
  // into the window as the game does, in window pixels.
  std::pair<int, int> place(double x, double y, double lw, double lh) const;

  void move(std::pair<int, int> window_point);
  // The left button pressed and let go where the pointer is.
  void click();
  // The window's close button, as a window manager would press it.
  void close();
  // The window's pixels as the X server shows them.
  eng::Image grab();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace wt
