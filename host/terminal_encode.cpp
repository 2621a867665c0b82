#include "host/terminal_encode.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/present.hpp"

namespace vrk::terminal {

namespace {

// The 256-colour palette's cube takes these six levels a component, its grey
// ramp 8, 18, ..., 238.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCubeIndex = 16;
constexpr int kFirstGreyIndex = 232;
constexpr int kGreys = 24;

int grey_level(int step) { return 8 + 10 * step; }

int nearest_cube_step(int value) {
  int best = 0;
  for (int step = 1; step < 6; ++step)
    if (std::abs(kCubeLevels[step] - value) < std::abs(kCubeLevels[best] - value)) best = step;
  return best;
}

int squared_distance(int r, int g, int b, uint32_t rgb) {
  const int dr = r - static_cast<int>((rgb >> 16) & 0xFF);
  const int dg = g - static_cast<int>((rgb >> 8) & 0xFF);
  const int db = b - static_cast<int>(rgb & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// The nearest palette index by the distance in RGB. The cube's nearest colour
// is the nearest level in each component; the grey ramp's is the step nearest
// to the mean of the three, where the distance to a grey is smallest.
int nearest_palette_index(int r, int g, int b) {
  const int cube = kFirstCubeIndex + 36 * nearest_cube_step(r) + 6 * nearest_cube_step(g) + nearest_cube_step(b);
  const double mean = (r + g + b) / 3.0;
  const int step = static_cast<int>(std::clamp(std::lround((mean - 8) / 10), 0L, static_cast<long>(kGreys - 1)));
  const int grey = kFirstGreyIndex + step;
  return squared_distance(r, g, b, palette256_rgb(grey)) < squared_distance(r, g, b, palette256_rgb(cube)) ? grey
                                                                                                           : cube;
}

// One entry for each colour of 6 bits a component (the DAC's), taken at the
// 8-bit light the pictures show it in.
const std::array<uint8_t, 1 << 18>& palette256_table() {
  static const auto table = [] {
    auto made = std::make_unique<std::array<uint8_t, 1 << 18>>();
    for (int r = 0; r < 64; ++r)
      for (int g = 0; g < 64; ++g)
        for (int b = 0; b < 64; ++b)
          (*made)[static_cast<size_t>(r << 12 | g << 6 | b)] =
              static_cast<uint8_t>(nearest_palette_index(dac_to_8bit(r), dac_to_8bit(g), dac_to_8bit(b)));
    return made;
  }();
  return *table;
}

void append_number(std::string& out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) out.push_back(digits[--n]);
}

void append_rgb(std::string& out, uint32_t rgb) {
  append_number(out, (rgb >> 16) & 0xFF);
  out.push_back(';');
  append_number(out, (rgb >> 8) & 0xFF);
  out.push_back(';');
  append_number(out, rgb & 0xFF);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void append_colour(std::string& out, uint32_t rgb, Colours colours) {
  if (colours == Colours::rgb24) {
    out += "2;";
    append_rgb(out, rgb);
  } else {
    out += "5;";
    append_number(out, static_cast<unsigned>(palette256_index(rgb)));
  }
}

}  // namespace

uint32_t palette256_rgb(int index) {
  if (index >= kFirstGreyIndex) {
    const auto level = static_cast<uint32_t>(grey_level(index - kFirstGreyIndex));
    return level << 16 | level << 8 | level;
  }
  const int cube = index - kFirstCubeIndex;
  return static_cast<uint32_t>(kCubeLevels[cube / 36]) << 16 | static_cast<uint32_t>(kCubeLevels[cube / 6 % 6]) << 8 |
         static_cast<uint32_t>(kCubeLevels[cube % 6]);
}

// An 8-bit component is looked up at its top six bits, the DAC's value for
// the colours of the palette (dac_to_8bit); area-averaged colours between two
// DAC steps take the lower one.
int palette256_index(uint32_t rgb) {
  const uint32_t key = (rgb >> 6 & 0x3F000) | (rgb >> 4 & 0xFC0) | (rgb >> 2 & 0x3F);
  return palette256_table()[key];
}

void reduce_to_palette256(Grid& grid) {
  for (Cell& cell : grid.cells) {
    cell.ink = palette256_rgb(palette256_index(cell.ink));
    cell.paper = palette256_rgb(palette256_index(cell.paper));
  }
}

void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out, Colours colours) {
  int cursor_row = -1;  // where the terminal's cursor is; -1 when unknown
  int cursor_column = -1;
  bool colours_known = false;
  uint32_t ink = 0;
  uint32_t paper = 0;
  for (int row = 0; row < next.rows; ++row) {
    for (int column = 0; column < next.columns; ++column) {
      const Cell& cell = next.at(row, column);
      if (!full && cell == shown.at(row, column)) continue;
      if (row != cursor_row || column != cursor_column) {
        out += "\x1b[";
        if (row == cursor_row && column > cursor_column) {
          append_number(out, static_cast<unsigned>(column - cursor_column));
          out.push_back('C');
        } else {
          append_number(out, static_cast<unsigned>(row + 1));
          out.push_back(';');
          append_number(out, static_cast<unsigned>(column + 1));
          out.push_back('H');
        }
      }
      // A space shows only its paper.
      const bool set_ink = cell.glyph != U' ' && (!colours_known || cell.ink != ink);
      const bool set_paper = !colours_known || cell.paper != paper;
      if (set_ink || set_paper) {
        out += "\x1b[";
        if (set_ink) {
          out += "38;";
          append_colour(out, cell.ink, colours);
          if (set_paper) out.push_back(';');
          ink = cell.ink;
        }
        if (set_paper) {
          out += "48;";
          append_colour(out, cell.paper, colours);
          paper = cell.paper;
        }
        out.push_back('m');
        // Until an ink is set, the first space leaves it unknown.
        if (!colours_known && !set_ink) ink = ~0u;
        colours_known = true;
      }
      append_utf8(out, cell.glyph);
      cursor_row = row;
      cursor_column = column + 1;
      // With autowrap off the cursor stays in the last column.
      if (cursor_column >= next.columns) cursor_row = -1;
    }
  }
}

}  // namespace vrk::terminal
