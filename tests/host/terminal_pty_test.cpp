// The terminal host on a pseudo terminal that the test controls: a terminal
// that stops taking bytes (a stalled link) costs frames, never the show's pace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.hpp"

namespace vrk {
namespace {

// Reads what the program writes for `milliseconds`.
void drain(int master, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0 && ::read(master, buffer, sizeof buffer) <= 0) return;
  }
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TerminalPty, AStalledTerminalCostsFramesNotThePace) {
  const std::string directory = testing::make_temporary_directory();
  const std::string report = directory + "/report.txt";
  const std::string vrkdemo = std::string(testing::kBinaryDir) + "/vrkdemo";
  int master = -1;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 160;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int errors = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("VRK_TERMINAL_REPORT", "1", 1);
    ::setenv("TERM", "xterm-256color", 1);
    ::execl(vrkdemo.c_str(), "vrkdemo", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Through the about screen and the menu at level 0, reading everything.
  drain(master, 1500);
  ASSERT_EQ(::write(master, "\r", 1), 1);
  drain(master, 500);
  ASSERT_EQ(::write(master, "0\r", 2), 2);
  drain(master, 500);

  // From now on nothing is read: the terminal's buffer fills up and stays full.
  const size_t reports_before = lines_of(report).size();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const std::vector<std::string> reports = lines_of(report);
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  std::filesystem::remove_all(directory);

  // One report a second means the program went on with its retraces.
  EXPECT_GE(reports.size(), reports_before + 3) << "the program stalled with its terminal";
  ASSERT_FALSE(reports.empty());
  std::istringstream last(reports.back());
  std::string program, label, seconds, unit;
  long sent = 0, dropped = 0;
  std::string sent_word, frames_word, dropped_word;
  last >> program >> label >> seconds >> unit >> sent >> frames_word >> sent_word >> dropped >> dropped_word;
  EXPECT_EQ(dropped_word, "dropped,") << reports.back();
  EXPECT_GT(dropped, 0) << reports.back();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace
}  // namespace vrk
