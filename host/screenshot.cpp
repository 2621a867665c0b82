/*
 * Scales the picture to 1440x1080 and writes it as a PNG under the first numbered name, counting
 * from 1, that is not yet taken. A failed write removes that file, stops the search and returns
 * the reason.
 */
#include "host/screenshot.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vrk {

namespace {

constexpr int kScreenshotWidth = 1440;
constexpr int kScreenshotHeight = 1080;
constexpr int kMostScreenshots = 99999;

}  // namespace

std::string write_screenshot(const RgbImage& picture, const std::string& program) {
  RgbImage scaled;
  scale_nearest(picture, kScreenshotWidth, kScreenshotHeight, scaled);
  std::string failure = "no free name (all " + std::to_string(kMostScreenshots) + " are taken)";
  for (int n = 1; n <= kMostScreenshots; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-screenshot-%04d.png", program.c_str(), n);
    std::error_code error;
    // symlink_status checks the name itself, so a link whose target is missing still takes its
    // number.
    if (std::filesystem::exists(std::filesystem::symlink_status(name, error))) continue;
    // errno is cleared so that a failure which sets none gives no stale reason.
    errno = 0;
    if (write_png(name, scaled)) {
      std::fprintf(stderr, "%s: screenshot %s\n", program.c_str(), name);
      return "";
    }
    failure = std::string("cannot write ") + name + (errno ? std::string(": ") + std::strerror(errno) : "");
    std::remove(name);  // a part-written picture is no screenshot
    break;
  }
  std::fprintf(stderr, "%s: screenshot failed: %s\n", program.c_str(), failure.c_str());
  return failure;
}

}  // namespace vrk
