#include "host/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace vrk::terminal {

namespace {

// Raw mode and the alternate screen in, and the way back out. Leaving resets
// the colours, shows the cursor, turns autowrap back on and returns to the
// normal screen with whatever it held before.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What a signal handler needs to put the terminal back. It is one variable of
// this file because a handler can reach nothing else; everything it does is
// async-signal-safe (write, tcsetattr, dup2, read, lseek, close).
struct TerminalState {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  // The settings found at start, the ones every way out puts back. They are
  // read once: read again after a stop nobody saw (a SIGCONT alone), they
  // would be this program's own raw mode.
  termios original{};
  bool original_read = false;
  volatile sig_atomic_t active = 0;  // raw mode and the alternate screen are in force
  // While the picture is up, messages for stderr are held in memory (they would
  // land in the middle of the picture) and written out when the terminal is back.
  int terminal_stderr = -1;
  int held_messages = -1;
  int wake[2] = {-1, -1};  // a byte here wakes a host waiting for a key
  // Frames go out through a descriptor of their own that never blocks, so a
  // slow terminal (a remote one) drops frames instead of slowing the program.
  int frames = -1;
  volatile sig_atomic_t frame_cut = 0;  // a frame's bytes are partly written
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;  // the program went on after a stop
};

TerminalState state;

void write_fully(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// Writes to the terminal when it takes the bytes within about half a second;
// a stalled terminal (a frozen link, nobody reading) must not keep a program
// that is being ended from ending.
void write_patiently(const char* bytes, size_t size) {
  const int fd = state.frames >= 0 ? state.frames : state.output;
  for (int waits = 0; size > 0 && waits < 5;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      ++waits;
    } else {
      return;
    }
  }
}

void hold_messages() {
  if (state.held_messages >= 0 || !::isatty(STDERR_FILENO)) return;
  const int held = memfd_create("held messages", MFD_CLOEXEC);
  if (held < 0) return;
  state.terminal_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (state.terminal_stderr < 0) {
    ::close(held);
    return;
  }
  std::fflush(stderr);
  ::dup2(held, STDERR_FILENO);
  state.held_messages = held;
}

void release_messages() {
  if (state.held_messages < 0) return;
  ::dup2(state.terminal_stderr, STDERR_FILENO);
  ::lseek(state.held_messages, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  // Messages are held only when stderr is a terminal, which is the one the
  // picture was on: they go out with the same patience.
  while ((n = ::read(state.held_messages, buffer, sizeof buffer)) > 0) write_patiently(buffer, static_cast<size_t>(n));
  ::close(state.held_messages);
  ::close(state.terminal_stderr);
  state.held_messages = -1;
  state.terminal_stderr = -1;
}

}  // namespace

void restore_terminal() {
  if (state.active) {
    state.active = 0;
    // A frame cut off in an escape sequence would swallow the first bytes
    // that follow: CAN ends any sequence in progress.
    if (state.frame_cut) write_patiently("\x18", 1);
    state.frame_cut = 0;
    write_patiently(kLeaveSequence, sizeof kLeaveSequence - 1);
    ::tcsetattr(state.input, TCSANOW, &state.original);
  }
  release_messages();
}

namespace {

bool enter_terminal() {
  if (!state.original_read) {
    if (::tcgetattr(state.input, &state.original) != 0) return false;
    state.original_read = true;
  }
  termios raw = state.original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;  // reads never wait
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(state.input, TCSADRAIN, &raw) != 0) return false;
  state.active = 1;
  write_fully(state.output, kEnterSequence, sizeof kEnterSequence - 1);
  hold_messages();
  return true;
}

void wake_host() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(state.wake[1], &byte, 1);
}

// A signal that ends the program: the terminal goes back, then the signal
// takes its default course (the handler was installed to run once).
void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  ::raise(signal_number);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  state.resized = 1;
  wake_host();
  errno = saved_errno;
}

// A stop from outside (Ctrl+Z reaches the program as a key): the terminal goes
// back while the program is stopped and is taken again when it continues. The
// stop itself is a SIGSTOP: the system drops a SIGTSTP in a process group that
// no job-control shell watches (a script's, a multiplexer's), and a program
// that has given its terminal back must not go on drawing over it.
void on_stop(int) {
  const int saved_errno = errno;
  restore_terminal();
  ::raise(SIGSTOP);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  state.continued = 1;
  wake_host();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

std::terminate_handler previous_terminate = nullptr;

// Every signal whose default action ends the program (a SIGALRM or SIGUSR1
// from a script as much as a SIGTERM or a crash) puts the terminal back first.
// One that the program was started ignoring (nohup's SIGHUP, a recording's
// SIGPIPE) stays ignored.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGPIPE, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP,
                                  SIGSYS,  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : kEndingSignals) {
    struct sigaction current {};
    ::sigaction(signal_number, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    install(signal_number, on_fatal_signal, SA_RESETHAND);
  }
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGTSTP, on_stop, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  std::atexit(restore_terminal);
  previous_terminate = std::set_terminate([] {
    restore_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
  });
}

}  // namespace

bool standard_streams_are_a_terminal() { return ::isatty(state.input) && ::isatty(state.output); }

std::string unusable_terminal_reason() {
  if (!standard_streams_are_a_terminal()) return "standard input and output are not a terminal";
  const char* type = std::getenv("TERM");
  if (!type || !*type) return "TERM is not set, so the terminal's abilities are unknown";
  if (std::string_view(type) == "dumb") return "the terminal (TERM=dumb) cannot show colours or move its cursor";
  return "";
}

bool has_24_bit_colour() {
  const char* colours = std::getenv("COLORTERM");
  return colours && (std::string_view(colours) == "truecolor" || std::string_view(colours) == "24bit");
}

bool take_terminal() {
  if (state.wake[0] < 0 && ::pipe2(state.wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  if (state.frames < 0) {
    const char* name = ::ttyname(state.output);
    if (name) state.frames = ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (state.frames < 0) state.frames = state.output;  // no second opening: frames wait for the terminal
  }
  install_handlers();
  return enter_terminal();
}

void retake_terminal() {
  enter_terminal();
  state.continued = 0;
}

bool continued_after_stop() { return state.continued; }

TerminalSize measure_terminal() {
  TerminalSize measured;
  winsize size{};
  if (::ioctl(state.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    measured.columns = size.ws_col;
    measured.rows = size.ws_row;
    // Terminals that report their size in pixels tell the cells' true shape.
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
      const double aspect = (static_cast<double>(size.ws_ypixel) / measured.rows) /
                            (static_cast<double>(size.ws_xpixel) / measured.columns);
      measured.cell_aspect = std::clamp(aspect, 1.0, 4.0);
    }
  }
  return measured;
}

bool resized() { return state.resized; }

void clear_resized() { state.resized = 0; }

// Reads only what is there: after a stop the terminal may be back in its own
// mode, where a read would wait for a whole line.
long read_waiting_input(char* buffer, size_t size) {
  pollfd input{state.input, POLLIN, 0};
  if (!state.active || ::poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN)) return 0;
  return ::read(state.input, buffer, size);
}

void clear_wake_ups() {
  char buffer[256];
  while (::read(state.wake[0], buffer, sizeof buffer) > 0) {
  }
}

int input_descriptor() { return state.input; }

int wake_descriptor() { return state.wake[0]; }

int frame_descriptor() { return state.frames; }

void set_frame_cut(bool cut) { state.frame_cut = cut; }

}  // namespace vrk::terminal
