#include "host/child_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vrk {

namespace {

// The signals that end a program by default and that a person or a session
// sends to end it.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

// How long a started program has to stop by itself after a SIGTSTP.
constexpr auto kStopPatience = std::chrono::milliseconds(300);

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

// Waits up to `limit` for the child to stop or end; true when it did.
bool wait_for_stop(pid_t child, int& wait_status, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (::waitpid(child, &wait_status, WUNTRACED | WNOHANG) == child) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A stop from outside: the started program hands its terminal back and stops,
// then this one stops too, so that a shell sees the job stopped only when both
// are. Where a process group has no shell that could continue it (an orphaned
// group), the system drops a SIGTSTP: SIGSTOP then does the stopping. True
// when the started program ended instead (its status in `wait_status`).
bool stop_both(pid_t child, int& wait_status) {
  ::kill(child, SIGTSTP);
  if (!wait_for_stop(child, wait_status, kStopPatience)) {
    ::kill(child, SIGSTOP);
    while (::waitpid(child, &wait_status, WUNTRACED) < 0 && errno == EINTR) {
    }
  }
  if (!WIFSTOPPED(wait_status)) return true;
  ::raise(SIGSTOP);
  return false;
}

}  // namespace

// While the started program runs, this one takes the signals it watches
// synchronously (blocked, then taken with sigwaitinfo), so that none is lost
// between two checks and no handler of the host runs in the meantime.
ChildEnd run_child_program(const std::string& path, const std::vector<std::string>& arguments, int inherited) {
  std::vector<std::string> words = arguments;
  words.insert(words.begin(), path);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  sigset_t watched, previous;
  sigemptyset(&watched);
  for (int signal_number : kEndingSignals) sigaddset(&watched, signal_number);
  for (int signal_number : {SIGTSTP, SIGCONT, SIGCHLD}) sigaddset(&watched, signal_number);
  ::sigprocmask(SIG_BLOCK, &watched, &previous);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (inherited >= 0) ::fcntl(inherited, F_SETFD, 0);
    ::execv(path.c_str(), argv.data());
    std::fprintf(stderr, "cannot start %s\n", path.c_str());
    ::_exit(127);
  }
  ChildEnd end;
  if (child < 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    end.status = 127;
    return end;
  }
  for (;;) {
    siginfo_t info{};
    const int signal_number = ::sigwaitinfo(&watched, &info);
    if (signal_number < 0) continue;  // EINTR: a signal outside the set, or a stop and continue
    int wait_status = 0;
    if (signal_number == SIGCHLD) {
      // Any child: the recording's encoder may end too. Only this one matters here.
      if (::waitpid(child, &wait_status, WNOHANG) == child) {
        end.status = status_of(wait_status);
        break;
      }
    } else if (signal_number == SIGTSTP) {
      if (stop_both(child, wait_status)) {
        end.status = status_of(wait_status);
        break;
      }
    } else if (signal_number == SIGCONT) {
      ::kill(child, SIGCONT);
    } else {
      // A signal from the terminal (Ctrl+C in a window's terminal) reaches
      // the whole foreground group, the started program included; one sent to
      // this program alone is passed on.
      if (info.si_code != SI_KERNEL) ::kill(child, signal_number);
      if (end.signal == 0) end.signal = signal_number;
    }
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return end;
}

}  // namespace vrk
