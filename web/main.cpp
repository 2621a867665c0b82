// The web build's one module: vrkdemo, vrknote and vrknote8 side by side, so
// that the demo's end screen starts the reader on the same page. The first
// argument names the program to run, the others are its host options:
//   node vrk.js vrknote --headless --keys '0{enter}' --trace run.trace
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "host/child_program.hpp"
#include "host/host.hpp"
#include "host/options.hpp"
#include "note/note.hpp"

namespace vrk {

namespace {

struct Program {
  const char* name;
  ProgramEntry entry;
};

constexpr Program kPrograms[] = {
    {"vrkdemo", run_demo},
    {"vrknote", run_note_viewer},
    {"vrknote8", run_sectioned_viewer},
};

// Where the programs are installed in the module's file system; the page's
// data files are packed into data/ there.
constexpr const char* kInstallDirectory = "/vrk";

const Program* find_program(const std::string& name) {
  for (const Program& program : kPrograms)
    if (name == program.name) return &program;
  return nullptr;
}

// The programs become files side by side in one directory, and the running
// one is the process's own executable (/proc/self/exe), as in an installed
// native build: the machine's run_command and the default data directory find
// them where they look there.
void install_programs(const Program& running) {
  mkdir(kInstallDirectory, 0755);
  for (const Program& program : kPrograms) {
    const std::string path = std::string(kInstallDirectory) + "/" + program.name;
    const int file = open(path.c_str(), O_CREAT | O_WRONLY, 0755);
    if (file >= 0) close(file);
  }
  unlink("/proc/self/exe");
  symlink((std::string(kInstallDirectory) + "/" + running.name).c_str(), "/proc/self/exe");
}

}  // namespace

// A program started by another runs in this same module, on a host of the
// same kind, with the command line the native build would give its process.
// The module has no processes and no signals: the started program's status is
// all there is of its end. No descriptor needs handing down (no recording).
ChildEnd run_child_program(const std::string& path, const std::vector<std::string>& arguments, int /*inherited*/) {
  const Program* program = find_program(std::filesystem::path(path).filename().string());
  if (!program) return {127, 0};
  std::vector<std::string> command_line = arguments;
  command_line.insert(command_line.begin(), path);
  std::vector<char*> argv;
  for (std::string& a : command_line) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  return {run_with_host(static_cast<int>(command_line.size()), argv.data(), program->name, program->entry), 0};
}

}  // namespace vrk

int main(int argc, char** argv) {
  const vrk::Program* program = argc > 1 ? vrk::find_program(argv[1]) : nullptr;
  if (!program) {
    std::fprintf(stderr, "usage: vrk.js vrkdemo|vrknote|vrknote8 [options]\n%s", vrk::kHostUsage);
    std::exit(2);
  }
  vrk::install_programs(*program);
  const int status = vrk::run_with_host(argc - 1, argv + 1, program->name, program->entry);
  std::fflush(nullptr);
  // exit() rather than a return: after Asyncify has resumed main, only exit()
  // hands the status to the page or to Node.
  std::exit(status);
}

// Emscripten's C library declares memfd_create but has none. As on a kernel
// without it, the call fails; its one caller (the store of a recording
// encoder's messages) goes on without it, and the recording itself then fails
// to start its encoder: the module starts no processes.
extern "C" int memfd_create(const char* /*name*/, unsigned /*flags*/) {
  errno = ENOSYS;
  return -1;
}
