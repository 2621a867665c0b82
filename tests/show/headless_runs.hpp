// Whole runs of the built show, replayed headless from a key script, read back
// as stretches of retrace waits that show one palette.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace vrk::testing {

// One stretch of consecutive trace lines with the same palette.
struct PaletteStretch {
  std::string palette;  // CRC-32 of the 768 DAC bytes, as the trace writes it
  int waits = 0;
  long first_tick = 0;
};

inline std::vector<PaletteStretch> palette_stretches(const std::vector<std::string>& trace) {
  std::vector<PaletteStretch> stretches;
  for (const std::string& line : trace) {
    std::istringstream fields(line);
    long tick = 0;
    std::string mode, scan, picture, palette;
    fields >> tick >> mode >> scan >> picture >> palette;
    if (!stretches.empty() && stretches.back().palette == palette)
      ++stretches.back().waits;
    else
      stretches.push_back({palette, 1, tick});
  }
  return stretches;
}

// The lengths of the stretches that show `palette`, in order.
inline std::vector<int> stretch_lengths(const std::vector<PaletteStretch>& stretches, const std::string& palette) {
  std::vector<int> lengths;
  for (const PaletteStretch& s : stretches)
    if (s.palette == palette) lengths.push_back(s.waits);
  return lengths;
}

inline long first_tick_of(const std::vector<PaletteStretch>& stretches, const std::string& palette) {
  for (const PaletteStretch& s : stretches)
    if (s.palette == palette) return s.first_tick;
  return -1;
}

// The trace's spelling of a palette's CRC-32.
inline std::string palette_crc(const uint8_t* dac) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc32(0, dac, 768));
  return text;
}

// The show at `level`, with `keys` typed after the menu; the end screen's reply
// waits until the show is over.
inline HeadlessRun run_show(int level, const std::string& keys = "") {
  return run_headless("vrkdemo",
                      {"--keys", "{enter} " + std::to_string(level) + "{enter} " + keys + " @100000 0{enter}"});
}

}  // namespace vrk::testing
