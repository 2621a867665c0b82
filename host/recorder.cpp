#include "host/recorder.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/host.hpp"

namespace vrk {

namespace {

constexpr int kMinimumSide = 16;
constexpr int kMaximumSide = 7680;

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

void parse_record_size(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  auto number = [](const std::string& digits) {
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  };
  const int w = x == std::string::npos ? -1 : number(text.substr(0, x));
  const int h = x == std::string::npos ? -1 : number(text.substr(x + 1));
  // H.264 in its common 4:2:0 form needs even sides.
  if (w < kMinimumSide || h < kMinimumSide || w > kMaximumSide || h > kMaximumSide || w % 2 || h % 2)
    throw std::invalid_argument("--record-size needs WIDTHxHEIGHT, even, from 16 to 7680, not \"" + text + "\"");
  width = w;
  height = h;
}

std::string find_ffmpeg() {
  const char* path = std::getenv("PATH");
  std::string directories = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= directories.size()) {
    const size_t end = std::min(directories.find(':', start), directories.size());
    const std::string directory = directories.substr(start, end - start);
    const std::string candidate = (directory.empty() ? "." : directory) + "/ffmpeg";
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

Recorder::Recorder(const RecordOptions& options) : options_(options) {
  // A recording whose encoder has stopped must not kill the program: writes
  // then fail with EPIPE and the program goes on without recording.
  std::signal(SIGPIPE, SIG_IGN);
  if (options.pipe >= 0) {
    pipe_ = options.pipe;
    time_ = options.start_time;
    return;
  }
  const std::string ffmpeg = find_ffmpeg();
  if (ffmpeg.empty())
    throw std::runtime_error("--record needs ffmpeg, which is not installed (Debian package \"ffmpeg\")");

  // Without --record-overwrite the file was found absent; one that appears
  // meanwhile is still not replaced.
  std::vector<std::string> arguments = {
      ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", options.overwrite ? "-y" : "-n", "-f", "rawvideo"};
  if (options.lossless) {
    // Raw frames in 0xRRGGBB words are the bytes B, G, R, 0 in memory.
    arguments.insert(arguments.end(), {"-pix_fmt", "bgr0"});
  } else {
    arguments.insert(arguments.end(), {"-pix_fmt", "yuv420p", "-color_range", "tv", "-colorspace", "bt709"});
  }
  arguments.insert(arguments.end(), {"-s", size_text(options.width, options.height), "-framerate",
                                     std::to_string(kVideoFramesPerSecond), "-i", "pipe:0"});
  if (options.lossless) {
    arguments.insert(arguments.end(), {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast"});
  } else {
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                                       "-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709",
                                       "-color_trc", "bt709", "-movflags", "+faststart"});
  }
  arguments.push_back(options.path);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe(ends) != 0)
    throw std::runtime_error(std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno));
  // ffmpeg's messages would land in the middle of the picture (or, in a
  // terminal, in a screen that is about to go): they are kept in memory and
  // shown when the recording is finished, if it failed.
  encoder_messages_ = ::memfd_create("ffmpeg messages", MFD_CLOEXEC);
  std::fflush(nullptr);
  encoder_ = fork();
  if (encoder_ < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::runtime_error(std::string("cannot start ffmpeg: ") + std::strerror(errno));
  }
  if (encoder_ == 0) {
    // Its own process group: Ctrl+C in the terminal ends the program, which
    // closes the pipe, and ffmpeg then finishes the file instead of dying.
    setpgid(0, 0);
    dup2(ends[0], 0);
    ::close(ends[0]);
    ::close(ends[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    if (encoder_messages_ >= 0) dup2(encoder_messages_, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(ends[0]);
  pipe_ = ends[1];
  fcntl(pipe_, F_SETFD, FD_CLOEXEC);
}

Recorder::~Recorder() { finish("ffmpeg"); }

bool Recorder::finish(const std::string& program) {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
  if (encoder_ <= 0) return true;
  int status = 0;
  while (waitpid(encoder_, &status, 0) < 0 && errno == EINTR) {
  }
  encoder_ = -1;
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!succeeded) {
    std::fflush(stderr);
    if (encoder_messages_ >= 0) {
      ::lseek(encoder_messages_, 0, SEEK_SET);
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(encoder_messages_, buffer, sizeof buffer)) > 0) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, buffer, static_cast<size_t>(n));
      }
    }
    if (WIFSIGNALED(status))
      std::fprintf(stderr, "%s: ffmpeg was ended by signal %d: the recording %s is incomplete\n", program.c_str(),
                   WTERMSIG(status), options_.path.c_str());
    else
      std::fprintf(stderr, "%s: ffmpeg failed (status %d): the recording %s is incomplete or missing\n",
                   program.c_str(), WEXITSTATUS(status), options_.path.c_str());
  }
  if (encoder_messages_ >= 0) ::close(encoder_messages_);
  encoder_messages_ = -1;
  return succeeded;
}

void Recorder::retrace(const RgbImage& picture, bool sixty_hertz) {
  const long long end = time_ + (sixty_hertz ? kUnitsPerRetrace60 : kUnitsPerRetrace70);
  // Frames k with time_ <= 6k < end.
  long long frame = (time_ + kUnitsPerVideoFrame - 1) / kUnitsPerVideoFrame;
  time_ = end;
  if (frame * kUnitsPerVideoFrame >= end || broken_) return;
  const bool same = !frame_.empty() && picture.width == last_picture_.width && picture.height == last_picture_.height &&
                    picture.pixels == last_picture_.pixels;
  if (!same) {
    last_picture_ = picture;
    if (picture.pixels.empty()) {
      // Nothing shown yet: black.
      last_picture_.width = 320;
      last_picture_.height = 200;
      last_picture_.pixels.assign(320 * 200, 0);
    }
    make_frame(last_picture_);
  }
  for (; frame * kUnitsPerVideoFrame < end && !broken_; ++frame) write_frame();
}

namespace {

// BT.709 with the video range (luma 16..235, chroma 16..240), as the file is
// tagged; rounded to the nearest step.
uint8_t luma(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<uint8_t>(std::lround(16 + 219 * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255));
}
uint8_t blue_difference(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<uint8_t>(std::lround(128 + 224 * ((b - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.8556) / 255));
}
uint8_t red_difference(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return static_cast<uint8_t>(std::lround(128 + 224 * ((r - (0.2126 * r + 0.7152 * g + 0.0722 * b)) / 1.5748) / 255));
}

// One plane of `width` x `height` samples, each taken with nearest neighbour
// from the source plane at the position of output sample (x * step, y * step)
// of the full-size picture; rows that repeat the row above are copied whole.
void scale_plane(const std::vector<uint8_t>& source, int source_width, int source_height, int full_width,
                 int full_height, int step, int width, int height, uint8_t* out) {
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x)
    columns[static_cast<size_t>(x)] = static_cast<int>(static_cast<long long>(x) * step * source_width / full_width);
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y) * step * source_height / full_height);
    uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (sy == previous) {
      std::memcpy(row, row - width, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* in = &source[static_cast<size_t>(sy) * static_cast<size_t>(source_width)];
    for (int x = 0; x < width; ++x) row[x] = in[columns[static_cast<size_t>(x)]];
    previous = sy;
  }
}

}  // namespace

// The frame as ffmpeg takes it: RGB words for the lossless file; otherwise
// the picture turned into Y, Cb and Cr at its own size (a few thousand
// pixels) and then scaled, so the pipe carries 4:2:0 planes, 2.7 times fewer
// bytes than RGB, and ffmpeg converts nothing. Each chroma sample is the
// colour of the picture pixel under the top-left of its 2x2 block.
void Recorder::make_frame(const RgbImage& picture) {
  const int width = options_.width, height = options_.height;
  if (options_.lossless) {
    scale_nearest(picture, width, height, scaled_);
    const auto* bytes = reinterpret_cast<const uint8_t*>(scaled_.pixels.data());
    frame_.assign(bytes, bytes + scaled_.pixels.size() * sizeof(uint32_t));
    return;
  }
  const size_t count = picture.pixels.size();
  plane_y_.resize(count);
  plane_cb_.resize(count);
  plane_cr_.resize(count);
  uint32_t cached = ~0u;
  uint8_t y = 0, cb = 0, cr = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t rgb = picture.pixels[i];
    if (rgb != cached) {
      cached = rgb;
      y = luma(rgb);
      cb = blue_difference(rgb);
      cr = red_difference(rgb);
    }
    plane_y_[i] = y;
    plane_cb_[i] = cb;
    plane_cr_[i] = cr;
  }
  const size_t luma_size = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t chroma_size = luma_size / 4;
  frame_.resize(luma_size + 2 * chroma_size);
  scale_plane(plane_y_, picture.width, picture.height, width, height, 1, width, height, frame_.data());
  scale_plane(plane_cb_, picture.width, picture.height, width, height, 2, width / 2, height / 2,
              frame_.data() + luma_size);
  scale_plane(plane_cr_, picture.width, picture.height, width, height, 2, width / 2, height / 2,
              frame_.data() + luma_size + chroma_size);
}

void Recorder::write_frame() {
  const char* data = reinterpret_cast<const char*>(frame_.data());
  size_t left = frame_.size();
  while (left > 0) {
    const ssize_t written = ::write(pipe_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      std::fprintf(stderr, "ffmpeg stopped taking frames (%s): the recording ends here\n", std::strerror(errno));
      broken_ = true;
      return;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  ++frames_;
}

int finish_recording(Recorder* recorder, const std::string& program, int status) {
  if (recorder && !recorder->finish(program) && status == 0) return kRecordingFailedStatus;
  return status;
}

std::unique_ptr<Recorder> start_recorder(const RecordOptions& options, const std::string& program) {
  if (options.path.empty() && options.pipe < 0) return nullptr;
  try {
    return std::make_unique<Recorder>(options);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    throw ProgramEnd{2};
  }
}

}  // namespace vrk
