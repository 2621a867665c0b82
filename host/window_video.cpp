/*
 * Drives an SDL window and renderer. open starts the video subsystem, window and renderer. upload
 * copies each new picture into a streaming texture, and into a glow texture when asked. show
 * scales the picture into the area window_picture_area picks and draws the CRT look over it.
 * Textures are made lazily and remade when the picture size or target height changes. close
 * releases everything, and because it nulls each handle it can run repeatedly, as the destructor
 * does.
 */
#include "host/window_video.hpp"

#include "host/crt_look.hpp"

namespace vrk {

namespace {

constexpr int kDefaultWidth = 960;
constexpr int kDefaultHeight = 720;
// The scan-line mask is a few pixels wide, stretched across the picture.
constexpr int kScanLineMaskWidth = 4;

}  // namespace

bool WindowVideo::open(const std::string& title, bool full_screen) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");  // Ctrl+C in the terminal arrives as SDL_QUIT
  // video_started_ is set only after init succeeds, so close quits the subsystem only when it was
  // started.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  video_started_ = true;
  // The driver name can be null; an empty name then passes the test below.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy") {
    close();
    // The message is set after close, so SDL_GetError returns it.
    SDL_SetError("no display (only SDL's %s video, which shows nothing)", driver.c_str());
    return false;
  }
  fullscreen_ = full_screen;
  // Hidden until the renderer is made: an OpenGL renderer may replace the
  // window by one of its own kind, which would otherwise flash up twice.
  window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | (full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  // On these failures the subsystem stays started until close or the destructor ends it.
  if (!window_) return false;
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // Falls back to a software renderer when no accelerated one can be made.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  SDL_ShowWindow(window_);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Text input must be on for printable keys to arrive as text events, which push_text_keys turns
  // into keys.
  SDL_StartTextInput();
  return true;
}

void WindowVideo::close() {
  if (glow_texture_) SDL_DestroyTexture(glow_texture_);
  if (scan_line_texture_) SDL_DestroyTexture(scan_line_texture_);
  glow_texture_ = nullptr;
  scan_line_texture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

void WindowVideo::set_title(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void WindowVideo::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  // Desktop full screen covers the display without changing its mode.
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void WindowVideo::upload(const RgbImage& picture, bool crt_look) {
  if (!renderer_) return;
  // The picture and glow textures are remade together when the size changes. The picture samples
  // nearest for sharp pixels, and the glow samples linearly so it blurs when stretched and is
  // added faintly at kCrtGlowAlpha.
  if (!texture_ || texture_width_ != picture.width || texture_height_ != picture.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    if (glow_texture_) SDL_DestroyTexture(glow_texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                 picture.height);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    glow_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                      picture.height);
    SDL_SetTextureScaleMode(glow_texture_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(glow_texture_, SDL_BLENDMODE_ADD);
    SDL_SetTextureAlphaMod(glow_texture_, kCrtGlowAlpha);
    texture_width_ = picture.width;
    texture_height_ = picture.height;
  }
  // RGB888 pixels take 4 bytes, so a 320-wide picture has 1280-byte rows.
  SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
  if (crt_look) SDL_UpdateTexture(glow_texture_, nullptr, picture.pixels.data(), picture.width * 4);
  // Without crt_look the glow keeps older pixels and is marked stale; draw_crt_look refreshes it
  // if the look is switched on before the next upload.
  glow_current_ = crt_look;
}

void WindowVideo::show(const RgbImage& picture, bool crt_look) {
  // Nothing is drawn before the first upload creates texture_.
  if (!renderer_ || !texture_) return;
  int width = 0, height = 0;
  // The output size is in pixels, which can differ from the window size on high-density displays.
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const WindowArea area = window_picture_area(width, height, picture.width);
  const SDL_Rect target{area.left, area.top, area.width, area.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The black clear fills the bars around the picture area.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  if (crt_look) draw_crt_look(picture, target);
  SDL_RenderPresent(renderer_);
}

// The glow (a smoothly scaled copy added faintly), then the scan lines (a mask
// multiplied over the picture), as host/crt_look.hpp describes.
void WindowVideo::draw_crt_look(const RgbImage& picture, const SDL_Rect& target) {
  if (!glow_current_) {
    SDL_UpdateTexture(glow_texture_, nullptr, picture.pixels.data(), picture.width * 4);
    glow_current_ = true;
  }
  SDL_RenderCopy(renderer_, glow_texture_, nullptr, &target);
  if (target.h < 1) return;  // no rows to lay lines over
  // The mask is rebuilt only when the target height or the picture's row count changes. Its
  // target.h rows map one to one onto the screen rows, while its 4 columns stretch across the
  // width.
  if (!scan_line_texture_ || scan_line_height_ != target.h || scan_line_rows_ != picture.height) {
    if (scan_line_texture_) SDL_DestroyTexture(scan_line_texture_);
    scan_line_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, kScanLineMaskWidth, target.h);
    SDL_SetTextureScaleMode(scan_line_texture_, SDL_ScaleModeNearest);
    // Modulate blending multiplies the picture by the mask, darkening the rows between scan lines.
    SDL_SetTextureBlendMode(scan_line_texture_, SDL_BLENDMODE_MOD);
    RgbImage mask;
    make_scan_line_mask(picture.height, target.h, kScanLineMaskWidth, mask);
    SDL_UpdateTexture(scan_line_texture_, nullptr, mask.pixels.data(), kScanLineMaskWidth * 4);
    scan_line_height_ = target.h;
    scan_line_rows_ = picture.height;
  }
  SDL_RenderCopy(renderer_, scan_line_texture_, nullptr, &target);
}

}  // namespace vrk
