/*
 * Turns an emulated screen into a grid of terminal cells. The 80x25 mode is copied from its
 * character and attribute words. The 640x480 mode is read by matching each 8x16 block of pixels
 * against the font. Any other screen, or one that fails the match, is rendered, scaled by area
 * average into the area fit_picture chooses, and drawn two pixel rows per cell. The Composer keeps
 * its buffers between calls.
 */
#include "host/terminal_compose.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace vrk::terminal {

namespace {

// The PC character set's pictures for the codes that are not printable ASCII.
constexpr std::array<char16_t, 32> kControlPictures = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
// Indexed by code minus 128, for codes 128 to 255.
constexpr std::array<char16_t, 128> kUpperHalf = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7', u'\u00EA', u'\u00EB',
    u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5', u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4',
    u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9', u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5',
    u'\u20A7', u'\u0192', u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB', u'\u2591', u'\u2592',
    u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556', u'\u2555', u'\u2563', u'\u2551', u'\u2557',
    u'\u255D', u'\u255C', u'\u255B', u'\u2510', u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C',
    u'\u255E', u'\u255F', u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B', u'\u256A', u'\u2518',
    u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580', u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0',
    u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4', u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6',
    u'\u03B5', u'\u2229', u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// The character codes of the 8x16 glyphs, by their 16 row bytes. Where glyphs
// look alike the printable ASCII code wins, then the lowest code.
class GlyphIndex {
 public:
  explicit GlyphIndex(const uint8_t* glyphs) {
    auto add = [&](int code) {
      // The key is the glyph's 16 row bytes, so the table must hold 256 glyphs of 16 bytes each.
      index_.emplace(std::string(reinterpret_cast<const char*>(glyphs + code * 16), 16), static_cast<uint8_t>(code));
    };
    // emplace leaves an existing key alone, so the second loop adds only rows not yet entered, in
    // rising code order.
    for (int code = 32; code < 127; ++code) add(code);
    for (int code = 0; code < 256; ++code) add(code);
  }
  // The code of the glyph with these rows, or -1.
  int find(const std::string& rows) const {
    const auto it = index_.find(rows);
    return it == index_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, uint8_t> index_;
};

constexpr int kVgaTextRows = 30;

bool read_vga_text(const Screen& screen, Grid& text) {
  // Built on first use and rebuilt only when the screen points at a different glyph table.
  static std::unique_ptr<GlyphIndex> index;
  static const uint8_t* indexed_glyphs = nullptr;
  if (indexed_glyphs != screen.glyphs_8x16) {
    index = std::make_unique<GlyphIndex>(screen.glyphs_8x16);
    indexed_glyphs = screen.glyphs_8x16;
  }
  text.reset(kTextColumns, kVgaTextRows);
  const uint32_t paper = dac_rgb(screen.dac, 0);
  std::string rows(16, '\0');
  for (int row = 0; row < kVgaTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      int ink = -1;
      for (int y = 0; y < 16; ++y) {
        const uint8_t* line = screen.pixels_640x480 + (row * 16 + y) * 640 + column * 8;
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
          // Only the low four bits count, and colour 0 is the paper, so all of a cell's set pixels
          // must share one other colour for the cell to be text.
          const int colour = line[x] & 15;
          if (colour == 0) continue;
          if (ink < 0) ink = colour;
          if (colour != ink) return false;  // two colours in one cell: not printed text
          bits |= static_cast<uint8_t>(0x80 >> x);
        }
        rows[static_cast<size_t>(y)] = static_cast<char>(bits);
      }
      const int code = index->find(rows);
      // A single cell that matches no glyph makes the whole screen unreadable as text, and compose
      // then draws it as a picture.
      if (code < 0) return false;
      const char32_t glyph = pc_character(static_cast<uint8_t>(code));
      text.at(row, column) = Cell{glyph, glyph == U' ' ? paper : dac_rgb(screen.dac, ink), paper};
    }
  }
  return true;
}

// A blank cell is a space on paper whose RGB word is 0; compose trims such rows from the bottom.
bool is_blank(const Cell& cell) { return cell.glyph == U' ' && cell.paper == 0; }

}  // namespace

char32_t pc_character(uint8_t code) {
  if (code < 32) return kControlPictures[code];
  if (code == 127) return U'\u2302';
  if (code > 127) return kUpperHalf[code - 128];
  return code;
}

PictureArea fit_picture(int columns, int rows, double cell_aspect) {
  PictureArea area;
  if (columns < 1 || rows < 1) return area;
  // A pixel is one column wide and half a cell tall: its height over its
  // width is cell_aspect / 2. The picture's width over its height is 4:3.
  const double rows_for_full_width = columns / kDisplayAspect * 2.0 / cell_aspect;
  if (rows_for_full_width <= 2.0 * rows) {
    area.width = columns;
    area.height = static_cast<int>(rows_for_full_width) / 2 * 2;
  } else {
    area.height = 2 * rows;
    area.width = std::min(columns, static_cast<int>(area.height * kDisplayAspect * cell_aspect / 2.0 + 0.5));
  }
  // A terminal too small for one cell of picture gets the empty area, whose width of 0 makes
  // compose skip drawing.
  if (area.height < 2 || area.width < 1) return PictureArea{};
  area.left = (columns - area.width) / 2;
  area.top_row = (rows - area.height / 2) / 2;
  return area;
}

bool read_screen_text(const Screen& screen, Grid& text) {
  if (screen.mode == ScreenMode::graphics_640x480) return read_vga_text(screen, text);
  if (screen.mode != ScreenMode::text_80x25) return false;
  text.reset(kTextColumns, kTextRows);
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    // In each word, bits 0-7 hold the code, bits 8-11 the ink and bits 12-14 the paper.
    const uint16_t cell = screen.text_cells[i];
    const char32_t glyph = pc_character(static_cast<uint8_t>(cell & 0xFF));
    const uint32_t paper = dac_rgb(screen.dac, (cell >> 12) & 0x07);  // the top bit blinks
    text.cells[static_cast<size_t>(i)] =
        Cell{glyph, glyph == U' ' ? paper : dac_rgb(screen.dac, (cell >> 8) & 0x0F), paper};
  }
  return true;
}

void Composer::compose(const Screen& screen, int columns, int rows, double cell_aspect, Grid& grid) {
  grid.reset(columns, rows);
  if (read_screen_text(screen, text_)) {
    int used_rows = text_.rows;
    // Trailing blank rows are dropped so that text taller than the terminal shows its last used
    // rows. With 30 rows whose last nonblank row is 26, used_rows is 27, and a 24-row terminal
    // shows rows 3 to 26.
    while (used_rows > 0) {
      const Cell* row = &text_.at(used_rows - 1, 0);
      if (!std::all_of(row, row + text_.columns, is_blank)) break;
      --used_rows;
    }
    const int first_row = text_.rows <= rows ? 0 : std::max(0, used_rows - rows);
    // Text that fits is centred vertically and shown whole; text that does not fit starts at
    // first_row, at the top of the grid.
    const int top = text_.rows <= rows ? (rows - text_.rows) / 2 : 0;
    const int left = std::max(0, (columns - text_.columns) / 2);
    for (int r = 0; r < std::min(rows, text_.rows - first_row); ++r) {
      for (int c = 0; c < std::min(columns - left, text_.columns); ++c)
        grid.at(top + r, left + c) = text_.at(first_row + r, c);
    }
    return;
  }
  const PictureArea area = fit_picture(columns, rows, cell_aspect);
  if (area.width == 0) return;
  render_screen(screen, native_);
  scale_area_average(native_, area.width, area.height, scaled_);
  // Each cell shows pixel rows 2r and 2r+1: the upper one as the ink of the upper half block, the
  // lower one as paper. An equal pair becomes a space in that colour.
  for (int r = 0; r < area.height / 2; ++r) {
    const uint32_t* upper = &scaled_.pixels[static_cast<size_t>(2 * r) * area.width];
    const uint32_t* lower = upper + area.width;
    for (int x = 0; x < area.width; ++x) {
      Cell& cell = grid.at(area.top_row + r, area.left + x);
      cell = upper[x] == lower[x] ? Cell{U' ', lower[x], lower[x]} : Cell{kUpperHalfBlock, upper[x], lower[x]};
    }
  }
}

}  // namespace vrk::terminal
