// The terminal host on a real terminal: vrkdemo with no display, run in a tmux
// pane whose contents the test reads back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "support/test_support.hpp"

namespace vrk {
namespace {

std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The state letter of a process in /proc (R, S, T for stopped...), or '?'.
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

bool tmux_missing() { return std::system("command -v tmux > /dev/null 2>&1") != 0; }

// A tmux server of its own, with one session running vrkdemo from a small
// script that notes the terminal settings before and after, and the status.
// `environment` is set for vrkdemo (by default a terminal that says it takes
// 24-bit colour), after DISPLAY and WAYLAND_DISPLAY are taken away.
class TmuxShow {
 public:
  TmuxShow(int columns, int rows, const std::string& environment = "COLORTERM=truecolor")
      : directory_(testing::make_temporary_directory()) {
    static int sessions = 0;
    tmux_ =
        "tmux -L vrk-terminal-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions) + " -f /dev/null";
    std::ofstream script(directory_ + "/run.sh");
    script << "stty -g > " << directory_ << "/before\n"
           << "env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM " << environment << " " << vrk::testing::kBinaryDir
           << "/vrkdemo 2> " << directory_ << "/stderr\n"
           << "code=$?\n"
           << "stty -g > " << directory_ << "/after\n"
           << "echo $code > " << directory_ << "/status\n"
           << "exec sleep 600\n";
    script.close();
    started_ = tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " 'sh " +
                    directory_ + "/run.sh'");
  }
  ~TmuxShow() {
    tmux("kill-server");
    std::filesystem::remove_all(directory_);
  }

  std::string tmux(const std::string& arguments) const { return command_output(tmux_ + " " + arguments + " 2>&1"); }
  std::string pane_text() const { return tmux("capture-pane -p"); }
  std::string pane_with_colours() const { return tmux("capture-pane -p -e"); }
  void type(const std::string& keys) const { tmux("send-keys " + keys); }
  std::string file(const std::string& name) const { return read_file(directory_ + "/" + name); }

  // Polls until `done` holds; false after `seconds`.
  static bool wait_for(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }
  bool wait_for_text(const std::string& text, int seconds = 30) const {
    return wait_for([&] { return pane_text().find(text) != std::string::npos; }, seconds);
  }

  // The process of vrkdemo (the script's child).
  pid_t program() const {
    const std::string pane = tmux("display-message -p '#{pane_pid}'");
    return static_cast<pid_t>(std::atol(command_output("pgrep -P " + pane).c_str()));
  }
  // The program that vrkdemo started, once there is one.
  pid_t started_program() const {
    pid_t child = 0;
    wait_for([&] {
      child = static_cast<pid_t>(std::atol(command_output("pgrep -P " + std::to_string(program())).c_str()));
      return child > 0;
    });
    return child;
  }

  // From the about screen through the menu (level 5) to the end screen, by Escape.
  void go_to_end_screen() const {
    ASSERT_TRUE(wait_for_text("I am crazy! :)")) << started() << pane_text();
    type("Enter");
    ASSERT_TRUE(wait_for_text("Choose your Destiny!?")) << pane_text();
    type("5 Enter");
    ASSERT_TRUE(wait_for([&] { return pane_text().find("Destiny!?") == std::string::npos; }));
    type("Escape");
    ASSERT_TRUE(wait_for_text("1. Run the Note!")) << pane_text();
  }

  // After the program has ended with `status`: the stty settings are those of
  // before, the alternate screen is left, the cursor shown and autowrap on.
  void expect_restored(const std::string& status) const {
    ASSERT_TRUE(wait_for([&] { return !file("status").empty(); })) << pane_text();
    EXPECT_EQ(file("status"), status + "\n");
    EXPECT_FALSE(file("before").empty());
    EXPECT_EQ(file("after"), file("before")) << "stty settings differ after the run";
    EXPECT_EQ(tmux("display-message -p '#{alternate_on},#{cursor_flag},#{wrap_flag}'"), "0,1,1\n");
  }

 private:
  std::string directory_;
  std::string tmux_;
  std::string started_;  // what tmux said when the session was started

 public:
  const std::string& started() const { return started_; }
};

TEST(TerminalInTmux, ShowRunsWithoutDisplayAndCtrlCRestoresTheTerminal) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  TmuxShow show(160, 50);
  ASSERT_TRUE(show.wait_for_text("I am crazy! :)")) << show.pane_text();
  EXPECT_NE(show.pane_text().find("Press any key to go to the next screen."), std::string::npos);

  show.type("Enter");
  ASSERT_TRUE(show.wait_for_text("Choose your Destiny!?")) << show.pane_text();
  show.type("0");
  ASSERT_TRUE(show.wait_for_text("Choose your Destiny!? 0")) << "typed keys reach the menu\n" << show.pane_text();
  show.type("Enter");

  // A few seconds into the intro: the picture in coloured half blocks.
  const bool picture = TmuxShow::wait_for([&] {
    const std::string pane = show.pane_with_colours();
    return pane.find("\u2580") != std::string::npos && pane.find("38;2;") != std::string::npos;
  });
  ASSERT_TRUE(picture) << show.pane_with_colours();
  EXPECT_EQ(show.tmux("display-message -p '#{alternate_on}'"), "1\n");

  show.type("C-c");
  show.expect_restored("130");
  EXPECT_EQ(show.pane_text().find("\u2580"), std::string::npos);
}

TEST(TerminalInTmux, TheProgramsEndAndATerminationRestoreTheTerminalToo) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  {
    TmuxShow show(100, 30);
    ASSERT_NO_FATAL_FAILURE(show.go_to_end_screen());
    show.type("0 Enter");
    show.expect_restored("0");
  }
  {
    TmuxShow show(100, 30);
    ASSERT_TRUE(show.wait_for_text("I am crazy! :)")) << show.started() << show.pane_text();
    const pid_t program = show.program();
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    show.expect_restored("143");  // as a shell reports a SIGTERM
  }
}

TEST(TerminalInTmux, AboutScreenReadsInEightyColumnsAndRefitsOnResize) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  TmuxShow show(80, 24);
  ASSERT_TRUE(show.wait_for_text("I am crazy! :)")) << show.started() << show.pane_text();
  const std::string pane = show.pane_text();
  EXPECT_EQ(pane.find("I am crazy! :)"), 0u) << pane;
  EXPECT_NE(pane.find("This show began as a few effects, written for the fun of it."), std::string::npos) << pane;
  EXPECT_NE(pane.find("Signed: the one who wrote it, thanking you for watching it to the end."), std::string::npos)
      << pane;

  // In a wider pane the 80 columns are centred again.
  show.tmux("resize-window -x 100 -y 40");
  ASSERT_TRUE(show.wait_for_text("          I am crazy! :)")) << show.pane_text();

  show.type("C-c");
  show.expect_restored("130");
}

// A display that is announced but not there is no window: the show comes to
// the terminal, in the 256-colour palette where 24-bit colour is not said.
// A terminal that cannot draw at all is refused, saying why.
TEST(TerminalInTmux, DeadDisplayGivesTheTerminalAndDumbTerminalsAreRefused) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  {
    TmuxShow show(100, 30, "DISPLAY=:7913 WAYLAND_DISPLAY=vrk-no-such-display");
    ASSERT_TRUE(show.wait_for_text("I am crazy! :)")) << show.started() << show.pane_text() << show.file("stderr");
    const std::string pane = show.pane_with_colours();
    EXPECT_NE(pane.find("38;5;"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("38;2;"), std::string::npos) << pane;
    show.type("C-c");
    show.expect_restored("130");
  }
  {
    TmuxShow show(100, 30, "TERM=dumb");
    ASSERT_TRUE(TmuxShow::wait_for([&] { return !show.file("status").empty(); })) << show.pane_text();
    EXPECT_EQ(show.file("status"), "2\n");
    EXPECT_NE(show.file("stderr").find("the terminal (TERM=dumb) cannot show colours or move its cursor"),
              std::string::npos)
        << show.file("stderr");
  }
}

// A stop and a continue that the program never saw coming leave the settings
// to put back as they were at start.
TEST(TerminalInTmux, StopAndContinueThenCtrlCLeaveTheTerminalCooked) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  TmuxShow show(100, 30);
  ASSERT_TRUE(show.wait_for_text("I am crazy! :)")) << show.started() << show.pane_text();
  const pid_t program = show.program();
  ASSERT_GT(program, 0);
  kill(program, SIGSTOP);
  ASSERT_TRUE(TmuxShow::wait_for([&] { return process_state(program) == 'T'; }));
  kill(program, SIGCONT);
  ASSERT_TRUE(TmuxShow::wait_for([&] { return process_state(program) != 'T'; }));
  kill(program, SIGCONT);  // a continue alone, too
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  show.type("C-c");
  show.expect_restored("130");
}

// The reader started from the end screen shares the demo's fate: a stop
// stops both and gives the terminal back, a continue brings both back, and a
// SIGTERM to the demo ends both, the terminal put back once.
TEST(TerminalInTmux, TheStartedReaderStopsContinuesAndEndsWithTheDemo) {
  if (tmux_missing()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
  TmuxShow show(100, 30);
  ASSERT_NO_FATAL_FAILURE(show.go_to_end_screen());
  show.type("1 Enter");
  const pid_t demo = show.program();
  const pid_t reader = show.started_program();
  ASSERT_GT(reader, 0) << show.pane_text();
  ASSERT_TRUE(show.wait_for_text("Vsync: 0)")) << "the reader asks for its level\n" << show.pane_text();

  kill(demo, SIGTSTP);
  ASSERT_TRUE(TmuxShow::wait_for([&] { return process_state(demo) == 'T' && process_state(reader) == 'T'; }))
      << process_state(demo) << process_state(reader);
  EXPECT_EQ(show.tmux("display-message -p '#{alternate_on}'"), "0\n") << "the stopped reader gave the screen back";
  kill(demo, SIGCONT);
  ASSERT_TRUE(TmuxShow::wait_for([&] { return process_state(demo) != 'T' && process_state(reader) != 'T'; }));
  ASSERT_TRUE(TmuxShow::wait_for([&] { return show.tmux("display-message -p '#{alternate_on}'") == "1\n"; }));

  kill(demo, SIGTERM);
  show.expect_restored("143");
  EXPECT_TRUE(TmuxShow::wait_for([&] { return process_state(reader) == '?'; })) << "the reader has ended too";
}

}  // namespace
}  // namespace vrk
