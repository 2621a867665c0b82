// Where the machine's data files come from: a small interface with two
// implementations, directories searched in order (the programs) and a set of
// named byte strings held in memory (tests and fuzz targets, which then need
// no temporary files).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vrk {

class DataFiles {
 public:
  virtual ~DataFiles() = default;
  // The whole contents of the named file, or nothing when there is no such file.
  virtual std::optional<std::vector<uint8_t>> read(const std::string& name) const = 0;
  // Every place a file is looked for, in order, for a message about a missing one.
  virtual std::vector<std::string> places() const = 0;
};

// Files in directories: the first directory holding the name wins.
class DirectoryDataFiles : public DataFiles {
 public:
  explicit DirectoryDataFiles(std::vector<std::string> directories) : directories_(std::move(directories)) {}
  explicit DirectoryDataFiles(std::string directory) : directories_{std::move(directory)} {}
  std::optional<std::vector<uint8_t>> read(const std::string& name) const override;
  std::vector<std::string> places() const override { return directories_; }
  const std::vector<std::string>& directories() const { return directories_; }

 private:
  std::vector<std::string> directories_;
};

// Files held as named byte strings; a name not set is missing.
class MemoryDataFiles : public DataFiles {
 public:
  void set(const std::string& name, std::vector<uint8_t> bytes) { files_[name] = std::move(bytes); }
  void set(const std::string& name, const uint8_t* bytes, size_t size) { files_[name].assign(bytes, bytes + size); }
  void set(const std::string& name, const std::string& bytes) { files_[name].assign(bytes.begin(), bytes.end()); }
  void remove(const std::string& name) { files_.erase(name); }
  std::optional<std::vector<uint8_t>> read(const std::string& name) const override;
  std::vector<std::string> places() const override { return {"memory"}; }

 private:
  std::map<std::string, std::vector<uint8_t>> files_;
};

// The places joined for a message: "data", "a, b and c".
std::string describe_places(const std::vector<std::string>& places);

}  // namespace vrk
