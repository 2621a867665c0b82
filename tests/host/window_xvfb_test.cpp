// The window host in a real X server: vrkdemo runs in a window on its own
// Xvfb, keys are typed with xdotool, and the window's pixels are read back.
// Skips, saying why, where Xvfb or xdotool is missing or Xvfb cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

// After the other headers: Xlib defines short macros (None, Status, Bool).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vrk {
namespace {

using namespace std::chrono_literals;

bool in_path(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Pixels of a window, 0xRRGGBB.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

class WindowOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!in_path("Xvfb") || !in_path("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool not installed (Debian packages xvfb, xdotool): window host not tested";
    start_server();
    if (display_number_ < 0) GTEST_SKIP() << "Xvfb could not start: window host not tested";
    display_ = XOpenDisplay(display_name().c_str());
    // A window that goes away between two requests is no reason to stop the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    if (!display_) GTEST_SKIP() << "cannot connect to the Xvfb just started: window host not tested";
    directory_ = testing::make_temporary_directory();
  }

  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    if (display_) XCloseDisplay(display_);
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }

  std::string display_name() const { return ":" + std::to_string(display_number_); }

  // Xvfb picks a free display number itself and writes it once it accepts connections.
  void start_server() {
    int ready[2];
    if (pipe(ready) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    fcntl(ready[0], F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
      const ssize_t n = read(ready[0], &c, 1);
      if (n == 1 && c == '\n') break;
      if (n == 1) number += c;
      if (n == 0) break;  // Xvfb ended
      if (n < 0) std::this_thread::sleep_for(20ms);
    }
    close(ready[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
      display_number_ = std::stoi(number);
  }

  void start_program(const std::vector<std::string>& extra_arguments = {}) {
    std::vector<std::string> words = {std::string(vrk::testing::kBinaryDir) + "/vrkdemo", "--window"};
    words.insert(words.end(), extra_arguments.begin(), extra_arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    program_ = fork();
    if (program_ == 0) {
      if (chdir((working_directory_.empty() ? directory_ : working_directory_).c_str()) != 0) _exit(126);
      setenv("DISPLAY", display_name().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X and SDL libraries keep some memory to the end
      const std::string log = directory_ + "/stderr.txt";
      if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // The top-level window named `name`, waiting up to `limit` for it to show.
  Window find_window(const std::string& name, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      Window root_return, parent;
      Window* children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
          char* title = nullptr;
          if (XFetchName(display_, children[i], &title) && title) {
            const bool match = name == title;
            XFree(title);
            XWindowAttributes attributes;
            if (match && XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
              const Window found = children[i];
              XFree(children);
              return found;
            }
          }
        }
        if (children) XFree(children);
      }
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  Capture capture(Window window) {
    Capture result;
    XWindowAttributes attributes;
    XSync(display_, False);
    if (!XGetWindowAttributes(display_, window, &attributes)) return result;
    XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return result;
    result.width = attributes.width;
    result.height = attributes.height;
    result.pixels.resize(static_cast<size_t>(result.width * result.height));
    for (int y = 0; y < result.height; ++y)
      for (int x = 0; x < result.width; ++x)
        result.pixels[static_cast<size_t>(y * result.width + x)] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return result;
  }

  // Captures until `good` holds or `limit` has passed; returns the last capture.
  Capture capture_until(Window window, std::chrono::milliseconds limit,
                        const std::function<bool(const Capture&)>& good) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Capture shot;
    do {
      shot = capture(window);
      if (!shot.pixels.empty() && good(shot)) break;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return shot;
  }

  // Runs xdotool on this test's display: "key --window W Return" and the like.
  // A key that closes its window may find the window gone when its release is
  // sent: `closes_window` lets that pass.
  void xdotool(const std::string& arguments, bool closes_window = false) {
    const std::string command = "DISPLAY=" + display_name() + " xdotool " + arguments + " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!closes_window) {
      ASSERT_EQ(status, 0) << command;
    }
  }

  // What a window manager does for the close button: WM_DELETE_WINDOW.
  void close_window(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  // The window's title as the window manager reads it.
  std::string title(Window window) {
    char* name = nullptr;
    if (!XFetchName(display_, window, &name) || !name) return "";
    const std::string text = name;
    XFree(name);
    return text;
  }

  pid_t server_ = -1;
  pid_t program_ = -1;
  std::string working_directory_;  // where the program runs; the test's directory when empty
  int display_number_ = -1;
  Display* display_ = nullptr;
  std::string directory_;
};

bool any_light(const Capture& shot, int y_begin, int y_end) {
  for (int y = y_begin; y < y_end; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (shot.at(x, y) != 0) return true;
  return false;
}

std::set<uint32_t> colours(const Capture& shot, int x_begin, int x_end) {
  std::set<uint32_t> found;
  for (int y = 0; y < shot.height; ++y)
    for (int x = x_begin; x < x_end; ++x) found.insert(shot.at(x, y));
  return found;
}

// Whether the area of 960x720 window pixels from x_begin holds a 320x200
// picture with sharp pixels: every picture pixel exactly 3 window pixels wide,
// equal rows in runs of 3 or 4 (720 / 200 = 3.6), and at least two colours,
// the most common one not black (the intro's picture, not a text screen).
bool sharp_320x200_picture(const Capture& shot, int x_begin) {
  if (shot.width < x_begin + 960 || shot.height != 720) return false;
  std::map<uint32_t, int> counts;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = x_begin; x < x_begin + 960; ++x) {
      if (shot.at(x, y) != shot.at(x_begin + (x - x_begin) / 3 * 3, y)) return false;
      ++counts[shot.at(x, y)];
    }
  }
  const auto most =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  if (counts.size() < 2 || most->first == 0) return false;
  int run = 1;
  int edges = 0;
  bool first_run = true;
  for (int y = 1; y < shot.height; ++y) {
    bool same = true;
    for (int x = x_begin; x < x_begin + 960 && same; ++x) same = shot.at(x, y) == shot.at(x, y - 1);
    if (same) {
      ++run;
      continue;
    }
    // Runs longer than 4 are picture rows that happen to be equal.
    if (!first_run && run < 3) return false;
    if (!first_run && run <= 4) ++edges;
    first_run = false;
    run = 1;
  }
  return edges > 0;
}

TEST_F(WindowOnXvfb, AboutScreenThenIntroAtFourToThreeWithSharpPixelsAndCloseEndsWithStatusZero) {
  start_program();
  const Window window = find_window("vrkdemo", 10s);
  ASSERT_NE(window, 0u) << "no vrkdemo window";

  // The about screen: 640x480 text filling the 960x720 window, 24 window rows
  // a text row; about 24 rows of text from the top and nothing near the bottom.
  const Capture about = capture_until(window, 5s, [](const Capture& shot) { return any_light(shot, 0, 24); });
  ASSERT_EQ(about.width, 960);
  ASSERT_EQ(about.height, 720);
  EXPECT_TRUE(any_light(about, 0, 24)) << "no text on the first row";
  EXPECT_TRUE(any_light(about, 24 * 20, 24 * 21)) << "no text on row 21";
  EXPECT_FALSE(any_light(about, 24 * 27, 720)) << "text below the last row";

  // Any key, then level 0 at the menu.
  const std::string id = std::to_string(window);
  xdotool("key --window " + id + " Return");
  std::this_thread::sleep_for(300ms);
  xdotool("type --window " + id + " 0");
  xdotool("key --window " + id + " Return");

  // A few seconds into the intro its picture shows, sharp, in the whole 4:3 window.
  const Capture intro = capture_until(window, 20s, [](const Capture& shot) { return sharp_320x200_picture(shot, 0); });
  EXPECT_TRUE(sharp_320x200_picture(intro, 0)) << "no sharp 320x200 picture in the window";
  EXPECT_LE(colours(intro, 0, 960).size(), 256u);

  // A wider window: the picture keeps 4:3 in the middle, black bars beside it.
  xdotool("windowsize " + id + " 1280 720");
  xdotool("windowmove " + id + " 0 0");
  const Capture wide = capture_until(window, 5s, [](const Capture& shot) { return sharp_320x200_picture(shot, 160); });
  ASSERT_EQ(wide.width, 1280);
  ASSERT_EQ(wide.height, 720);
  EXPECT_EQ(colours(wide, 0, 160), std::set<uint32_t>{0}) << "left bar";
  EXPECT_EQ(colours(wide, 1120, 1280), std::set<uint32_t>{0}) << "right bar";
  EXPECT_TRUE(sharp_320x200_picture(wide, 160)) << "no sharp 320x200 picture between the bars";

  // The close button ends the program at once, with status 0.
  close_window(window);
  int status = -1;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  while ((ended = waitpid(program_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(ended, program_) << "still running a second after the window was closed";
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The reader started from the end screen shares the demo's fate: SIGTERM to
// the demo reaches the reader, the demo waits for it and ends with status 0
// (as a closed window), and the one recording of both is finished, playable.
// On the way, a screenshot that cannot be written says so in the title.
TEST_F(WindowOnXvfb, SigtermToTheDemoEndsItsReaderAndLeavesAPlayableRecording) {
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe not installed";
  const std::string video = directory_ + "/both.mp4";
  working_directory_ = directory_ + "/gone";
  std::filesystem::create_directory(working_directory_);
  start_program({"--record", video, "--record-size", "320x240"});
  const Window demo = find_window("vrkdemo", 10s);
  ASSERT_NE(demo, 0u) << "no vrkdemo window";
  const std::string id = std::to_string(demo);
  // F12 where no file can be made (its directory is gone, even for root): the
  // title says so.
  std::filesystem::remove(working_directory_);
  xdotool("key --window " + id + " F12");
  const auto title_deadline = std::chrono::steady_clock::now() + 5s;
  while (title(demo) == "vrkdemo" && std::chrono::steady_clock::now() < title_deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(title(demo).rfind("vrkdemo: screenshot failed: cannot write vrkdemo-screenshot-0001.png", 0), 0u)
      << title(demo);
  // Level 5, Escape to the end screen, then "1" starts the reader.
  xdotool("key --window " + id + " Return");
  std::this_thread::sleep_for(300ms);
  xdotool("type --window " + id + " 5");
  xdotool("key --window " + id + " Return");
  std::this_thread::sleep_for(1s);
  xdotool("key --window " + id + " Escape");
  std::this_thread::sleep_for(1500ms);
  xdotool("type --window " + id + " 1");
  xdotool("key --window " + id + " Return", true);
  ASSERT_NE(find_window("vrknote", 10s), 0u) << "no vrknote window";

  const std::string children = "pgrep -P " + std::to_string(program_) + " -x vrknote";
  FILE* pipe = popen(children.c_str(), "r");
  char line[32] = {};
  const bool found = pipe && std::fgets(line, sizeof line, pipe);
  if (pipe) pclose(pipe);
  ASSERT_TRUE(found) << "the reader is not the demo's child";
  const pid_t reader = static_cast<pid_t>(std::atol(line));

  kill(program_, SIGTERM);
  int status = -1;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((ended = waitpid(program_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(ended, program_) << "the demo is still running";
  program_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(kill(reader, 0), 0) << "the reader outlived the demo";
  EXPECT_EQ(find_window("vrknote", 100ms), 0u) << "the reader's window is still open";

  const std::string probe =
      "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 '" + video + "' 2>&1";
  pipe = popen(probe.c_str(), "r");
  std::string codec;
  for (char c; pipe && std::fread(&c, 1, 1, pipe) == 1;) codec += c;
  if (pipe) pclose(pipe);
  EXPECT_EQ(codec, "h264\n") << "the recording is not playable";
}

}  // namespace
}  // namespace vrk
