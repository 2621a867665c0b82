// The window host's video: an SDL2 window and renderer that show the emulated
// picture at the display's 4:3 shape with sharp pixels (present.hpp's
// window_picture_area), with the CRT look (crt_look.hpp) drawn over it when
// asked.
#pragma once

#include <SDL.h>

#include <string>

#include "host/present.hpp"

namespace vrk {

class WindowVideo {
 public:
  WindowVideo() = default;
  WindowVideo(const WindowVideo&) = delete;
  WindowVideo& operator=(const WindowVideo&) = delete;
  ~WindowVideo() { close(); }

  // Opens a resizable window titled `title`, full-screen when asked; false
  // when no window can be opened (SDL_GetError says why). SDL's offscreen
  // and dummy video drivers, which it falls back to without a display, show
  // nothing and do not count as a window.
  bool open(const std::string& title, bool full_screen);
  bool full_screen() const { return fullscreen_; }
  // Shows `title` in the window's title bar.
  void set_title(const std::string& title);
  // Closes the window (a started program shows its own meanwhile).
  void close();
  void toggle_fullscreen();
  // Hands a new picture to the renderer; `crt_look` also feeds its glow.
  void upload(const RgbImage& picture, bool crt_look);
  // Draws the last uploaded picture (`picture`, the same pixels) into the
  // window and shows it; nothing before the first upload.
  void show(const RgbImage& picture, bool crt_look);

 private:
  void draw_crt_look(const RgbImage& picture, const SDL_Rect& target);

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* glow_texture_ = nullptr;
  SDL_Texture* scan_line_texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  int scan_line_height_ = 0;
  int scan_line_rows_ = 0;
  bool fullscreen_ = false;
  bool glow_current_ = false;
};

}  // namespace vrk
