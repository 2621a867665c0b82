#include "host/recorder.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

  // Raw frames in 0xRRGGBB words are the bytes B, G, R, 0 in memory.
  std::vector<std::string> arguments = {ffmpeg,       "-hide_banner",
                                        "-loglevel",  "error",
                                        "-nostdin",   "-y",
                                        "-f",         "rawvideo",
                                        "-pix_fmt",   "bgr0",
                                        "-s",         size_text(options.width, options.height),
                                        "-framerate", std::to_string(kVideoFramesPerSecond),
                                        "-i",         "pipe:0"};
  if (options.lossless) {
    arguments.insert(arguments.end(), {"-c:v", "libx264rgb", "-qp", "0", "-preset", "ultrafast"});
  } else {
    arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                                       "-movflags", "+faststart"});
  }
  arguments.push_back(options.path);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe(ends) != 0)
    throw std::runtime_error(std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno));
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
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(ends[0]);
  pipe_ = ends[1];
  fcntl(pipe_, F_SETFD, FD_CLOEXEC);
}

Recorder::~Recorder() {
  if (pipe_ >= 0) ::close(pipe_);
  if (encoder_ <= 0) return;
  int status = 0;
  while (waitpid(encoder_, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "ffmpeg failed: the recording %s may be incomplete\n", options_.path.c_str());
}

void Recorder::retrace(const RgbImage& picture, bool sixty_hertz) {
  const long long end = time_ + (sixty_hertz ? kUnitsPerRetrace60 : kUnitsPerRetrace70);
  // Frames k with time_ <= 6k < end.
  long long frame = (time_ + kUnitsPerVideoFrame - 1) / kUnitsPerVideoFrame;
  time_ = end;
  if (frame * kUnitsPerVideoFrame >= end || broken_) return;
  const bool same = !scaled_.pixels.empty() && picture.width == last_picture_.width &&
                    picture.height == last_picture_.height && picture.pixels == last_picture_.pixels;
  if (!same) {
    last_picture_ = picture;
    if (picture.pixels.empty()) {
      scaled_.width = options_.width;  // nothing shown yet: black
      scaled_.height = options_.height;
      scaled_.pixels.assign(static_cast<size_t>(options_.width) * static_cast<size_t>(options_.height), 0);
    } else {
      scale_nearest(picture, options_.width, options_.height, scaled_);
    }
  }
  for (; frame * kUnitsPerVideoFrame < end && !broken_; ++frame) write_frame();
}

void Recorder::write_frame() {
  const char* data = reinterpret_cast<const char*>(scaled_.pixels.data());
  size_t left = scaled_.pixels.size() * sizeof(uint32_t);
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
