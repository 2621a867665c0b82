// What the data compilers share: a source read line by line, from a file or
// from memory, refused with "SOURCE:LINE: message"; and the command line
// "PROGRAM SOURCE OUTPUT" that reads the source, compiles it and writes the
// binary file.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vrk::tools {

// A source broke the format or a limit at `line`.
struct SourceError {
  int line = 0;
  std::string message;
};

// The source a compiler reads, named in every message about it.
class SourceFile {
 public:
  SourceFile(std::string name, const std::string& text) : name_(std::move(name)), in_(text) {}

  // Reads the next line into `text`; false at the end of the source.
  bool next_line(std::string& text) {
    if (!std::getline(in_, text)) return false;
    ++line_;
    return true;
  }

  // The number of the line read last (1 for the first, 0 before it).
  int line() const { return line_; }
  const std::string& name() const { return name_; }

  // Stops the compilation: throws SourceError for `line`.
  [[noreturn]] void refuse(int line, const std::string& message) const { throw SourceError{line, message}; }

  // "SOURCE:LINE: message".
  std::string describe(const SourceError& error) const {
    return name_ + ":" + std::to_string(error.line) + ": " + error.message;
  }

 private:
  std::string name_;
  std::istringstream in_;
  int line_ = 0;
};

// Compiles a source into a binary file's bytes, or refuses it (SourceError).
using Compiler = std::function<std::vector<unsigned char>(SourceFile&)>;

// Writes `bytes` as the whole file `path`; false when it cannot be written.
inline bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The command line "PROGRAM SOURCE OUTPUT": any other prints `usage` and
// returns 2; a source that cannot be read or is refused returns 1 with a
// message, as does an output that cannot be written; else 0.
inline int run_compiler(int argc, char** argv, const char* usage, const Compiler& compile) {
  if (argc != 3) {
    std::fprintf(stderr, "%s\n", usage);
    return 2;
  }
  const std::string name = argv[1];
  const std::string output = argv[2];
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read\n", name.c_str());
    return 1;
  }
  SourceFile source(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::vector<unsigned char> bytes;
  try {
    bytes = compile(source);
  } catch (const SourceError& error) {
    std::fprintf(stderr, "%s\n", source.describe(error).c_str());
    return 1;
  }
  if (write_bytes(output, bytes)) return 0;
  std::fprintf(stderr, "%s: cannot write\n", output.c_str());
  return 1;
}

}  // namespace vrk::tools
