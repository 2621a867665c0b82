#include "host/terminal_encode.hpp"

namespace vrk::terminal {

namespace {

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

}  // namespace

void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out) {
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
          out += "38;2;";
          append_rgb(out, cell.ink);
          if (set_paper) out.push_back(';');
          ink = cell.ink;
        }
        if (set_paper) {
          out += "48;2;";
          append_rgb(out, cell.paper);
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
