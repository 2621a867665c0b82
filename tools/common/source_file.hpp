// What the data compilers share: the command line "PROGRAM SOURCE OUTPUT", the
// source read line by line and refused with "SOURCE:LINE: message", and the
// binary file written at the end.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vrk::tools {

// The source a compiler reads, named in every message about it.
class SourceFile {
 public:
  // Takes the command line "PROGRAM SOURCE OUTPUT" and opens SOURCE. Any other
  // command line prints `usage` and ends with status 2; a source that cannot be
  // read ends with status 1.
  SourceFile(int argc, char** argv, const char* usage) {
    if (argc != 3) {
      std::fprintf(stderr, "%s\n", usage);
      std::exit(2);
    }
    name_ = argv[1];
    output_ = argv[2];
    in_.open(name_);
    if (!in_) {
      std::fprintf(stderr, "%s: cannot read\n", name_.c_str());
      std::exit(1);
    }
  }

  // Reads the next line into `text`; false at the end of the source.
  bool next_line(std::string& text) {
    if (!std::getline(in_, text)) return false;
    ++line_;
    return true;
  }

  // The number of the line read last (1 for the first, 0 before it).
  int line() const { return line_; }

  // Writes the compiled file OUTPUT; returns the program's status, 1 (with a
  // message) when it cannot be written.
  int write_output(const std::vector<unsigned char>& bytes) const;

  // Ends the program with status 1 after "SOURCE:LINE: message" on stderr.
  [[noreturn]] void refuse(int line, const std::string& message) const {
    std::fprintf(stderr, "%s:%d: %s\n", name_.c_str(), line, message.c_str());
    std::exit(1);
  }

 private:
  std::string name_;
  std::string output_;
  std::ifstream in_;
  int line_ = 0;
};

// Writes `bytes` as the whole file `path`; false when it cannot be written.
inline bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

inline int SourceFile::write_output(const std::vector<unsigned char>& bytes) const {
  if (write_bytes(output_, bytes)) return 0;
  std::fprintf(stderr, "%s: cannot write\n", output_.c_str());
  return 1;
}

}  // namespace vrk::tools
