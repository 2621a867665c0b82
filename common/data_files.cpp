/*
 * Reads named files as whole byte vectors, either from the first listed directory that can open
 * the name or from an in-memory map. It also joins a list of place names into one phrase for
 * messages.
 */
#include "common/data_files.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vrk {

std::optional<std::vector<uint8_t>> DirectoryDataFiles::read(const std::string& name) const {
  for (const std::string& directory : directories_) {
    const std::filesystem::path path = std::filesystem::path(directory) / name;
    std::error_code error;
    // A directory with that name is skipped, so the search goes on to the next directory instead
    // of returning an unreadable stream.
    if (std::filesystem::is_directory(path, error)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> MemoryDataFiles::read(const std::string& name) const {
  const auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

std::string describe_places(const std::vector<std::string>& places) {
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    // For three places a, b and c this gives "a, b and c". One place gives just that place, and
    // none gives "".
    if (i > 0) text += (i + 1 == places.size()) ? " and " : ", ";
    text += places[i];
  }
  return text;
}

}  // namespace vrk
