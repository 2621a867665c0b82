#include "host/screenshot.hpp"

#include <cstdio>
#include <filesystem>

namespace vrk {

namespace {

constexpr int kScreenshotWidth = 1440;
constexpr int kScreenshotHeight = 1080;
constexpr int kMostScreenshots = 99999;

}  // namespace

void write_screenshot(const RgbImage& picture, const std::string& program) {
  RgbImage scaled;
  scale_nearest(picture, kScreenshotWidth, kScreenshotHeight, scaled);
  for (int n = 1; n <= kMostScreenshots; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-screenshot-%04d.png", program.c_str(), n);
    if (std::filesystem::exists(name)) continue;
    if (write_png(name, scaled)) std::fprintf(stderr, "%s: screenshot %s\n", program.c_str(), name);
    return;
  }
}

}  // namespace vrk
