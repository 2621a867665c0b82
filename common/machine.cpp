/*
 * Emulates the PC the programs run on: three display memories (the mode-13 frame buffer, 640x480
 * pixels and text cells), a 256-entry DAC, text output at a cursor, the key queue, the clock, a
 * 24-bit random generator and one open data file. start() points the Screen at those memories and
 * hands it, with the key queue, to the host, so the host shows the same storage the drawing
 * methods write. Text flows from put_character to draw_glyph_cell, which writes a text cell or
 * glyph pixels, and scrolls when the cursor passes the last row. Each palette write and mode
 * change is reported to the host.
 */
#include "common/machine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "common/numbers.hpp"
#include "common/text_glyphs.hpp"

namespace vrk {

namespace {

constexpr uint16_t kBlankCell = 0x0720;  // a space in light grey on black

}  // namespace

// Delegates to the private owning constructor, which keeps the DirectoryDataFiles alive in
// owned_files_.
Machine::Machine(Host& host, std::string program_name, std::string data_directory)
    : Machine(host, std::move(program_name), std::make_unique<DirectoryDataFiles>(std::move(data_directory))) {}

Machine::Machine(Host& host, std::string program_name, const DataFiles& files)
    : host_(host),
      program_name_(std::move(program_name)),
      files_(&files),
      pixels_640x480_(static_cast<size_t>(kVgaWidth * kVgaHeight), 0) {
  // start runs in the body, after every member is built, so the pointers it puts into screen_
  // point at sized storage.
  start();
}

// owned_files_ is declared before files_, so files_ is initialised from the already moved-in
// pointer.
Machine::Machine(Host& host, std::string program_name, std::unique_ptr<DataFiles> files)
    : host_(host),
      program_name_(std::move(program_name)),
      owned_files_(std::move(files)),
      files_(owned_files_.get()),
      pixels_640x480_(static_cast<size_t>(kVgaWidth * kVgaHeight), 0) {
  start();
}

void Machine::start() {
  text_cells_.fill(kBlankCell);
  load_default_palette();
  screen_.mode = ScreenMode::text_80x25;
  screen_.max_scan_line = 1;
  screen_.frame_buffer = frame_buffer_.data();
  screen_.pixels_640x480 = pixels_640x480_.data();
  screen_.text_cells = text_cells_.data();
  screen_.dac = dac_.data();
  screen_.glyphs_8x16 = kGlyphs8x16.data();
  // The host is attached last, once the screen fields are all set.
  host_.attach(screen_, keys_);
}

void Machine::load_default_palette() {
  dac_ = default_vga_palette();
  // Every entry is reported, so a host that watches a single entry sees the reset too.
  for (int entry = 0; entry < 256; ++entry) host_.palette_written(entry);
}

// --- display ---------------------------------------------------------------

void Machine::set_screen_mode(ScreenMode mode) {
  screen_.mode = mode;
  screen_.max_scan_line = 1;
  frame_buffer_.fill(0);
  std::fill(pixels_640x480_.begin(), pixels_640x480_.end(), 0);
  text_cells_.fill(kBlankCell);
  // Text mode uses light grey (7) and the graphics modes white (15).
  text_colour_ = (mode == ScreenMode::text_80x25) ? 7 : 15;
  cursor_row_ = 1;
  cursor_column_ = 1;
  load_default_palette();
  host_.screen_changed();
}

// Mode 13 gives 40x25 cells, mode 12 gives 80x30, and text mode 80x25.
int Machine::text_columns() const { return screen_.mode == ScreenMode::graphics_320x200 ? 40 : 80; }
int Machine::text_rows() const { return screen_.mode == ScreenMode::graphics_640x480 ? 30 : 25; }
// Width and height are 0 in text mode, so plot_pixel and read_pixel treat every pixel there as
// outside.
int Machine::screen_width() const {
  return screen_.mode == ScreenMode::graphics_320x200 ? kScreenWidth
                                                      : (screen_.mode == ScreenMode::graphics_640x480 ? kVgaWidth : 0);
}
int Machine::screen_height() const {
  return screen_.mode == ScreenMode::graphics_320x200 ? kScreenHeight
                                                      : (screen_.mode == ScreenMode::graphics_640x480 ? kVgaHeight : 0);
}

void Machine::clear_screen() {
  switch (screen_.mode) {
    case ScreenMode::graphics_320x200:
      // Only the shown part is cleared; the hidden tail that poke can write keeps its bytes.
      std::fill(frame_buffer_.begin(), frame_buffer_.begin() + kFrameBufferShown, 0);
      break;
    case ScreenMode::graphics_640x480:
      std::fill(pixels_640x480_.begin(), pixels_640x480_.end(), 0);
      break;
    default:
      text_cells_.fill(kBlankCell);
      break;
  }
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void Machine::set_cursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, text_rows());
  cursor_column_ = std::clamp(column, 1, text_columns());
}

void Machine::set_text_colour(int colour) { text_colour_ = colour; }

void Machine::scroll_up() {
  switch (screen_.mode) {
    case ScreenMode::graphics_320x200: {
      // A text row in mode 13 is 8 pixel rows. The picture moves up by that much and the freed
      // bottom row is blanked.
      constexpr int kRowBytes = kScreenWidth * 8;
      std::memmove(frame_buffer_.data(), frame_buffer_.data() + kRowBytes, kFrameBufferShown - kRowBytes);
      std::fill(frame_buffer_.begin() + kFrameBufferShown - kRowBytes, frame_buffer_.begin() + kFrameBufferShown, 0);
      break;
    }
    case ScreenMode::graphics_640x480: {
      // In mode 12 a text row is 16 pixel rows.
      constexpr int kRowPixels = kVgaWidth * 16;
      std::memmove(pixels_640x480_.data(), pixels_640x480_.data() + kRowPixels, pixels_640x480_.size() - kRowPixels);
      std::fill(pixels_640x480_.end() - kRowPixels, pixels_640x480_.end(), 0);
      break;
    }
    default:
      // Text cells move up one row of kTextColumns, and the last row is refilled with blanks.
      std::memmove(text_cells_.data(), text_cells_.data() + kTextColumns,
                   (text_cells_.size() - kTextColumns) * sizeof(uint16_t));
      std::fill(text_cells_.end() - kTextColumns, text_cells_.end(), kBlankCell);
      break;
  }
}

void Machine::draw_glyph_cell(unsigned char character, int row, int column) {
  if (screen_.mode == ScreenMode::text_80x25) {
    // The low byte holds the character and the high byte the colour attribute. For example, 'A'
    // (65) in colour 7 is 0x0741.
    text_cells_[static_cast<size_t>((row - 1) * kTextColumns + (column - 1))] =
        static_cast<uint16_t>(character | ((text_colour_ & 0xFF) << 8));
    return;
  }
  const bool small = screen_.mode == ScreenMode::graphics_320x200;
  const int height = small ? 8 : 16;
  // Mode 13 uses the 8x8 font and mode 12 the 8x16 font. In each glyph row the top bit is the
  // leftmost pixel.
  const uint8_t* glyph = small ? &kGlyphs8x8[character * 8u] : &kGlyphs8x16[character * 16u];
  const int left = (column - 1) * 8;
  const int top = (row - 1) * height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool ink = (glyph[y] >> (7 - x)) & 1;
      // All 8 columns are written, ink in text_colour_ and the rest in colour 0, so a glyph fully
      // replaces its cell.
      set_pixel_unclipped(left + x, top + y, ink ? text_colour_ : 0);
    }
  }
}

// Characters go into the cell at the cursor. Wrapping is lazy: a character that
// finds the cursor beyond the last column first moves to the next row, so a text
// ending exactly in the last column leaves no empty row behind it.
void Machine::put_character(unsigned char character) {
  if (cursor_column_ > text_columns()) {
    cursor_column_ = 1;
    ++cursor_row_;
  }
  // In 80x25, after a character at row 25 column 80 the cursor column is 81. The next character
  // wraps to row 26, which scrolls and lands it at row 25 column 1.
  if (cursor_row_ > text_rows()) {
    scroll_up();
    cursor_row_ = text_rows();
  }
  draw_glyph_cell(character, cursor_row_, cursor_column_);
  ++cursor_column_;
}

void Machine::print_text(const std::string& text) {
  for (char c : text) put_character(static_cast<unsigned char>(c));
}

void Machine::new_line() {
  cursor_column_ = 1;
  ++cursor_row_;
  if (cursor_row_ > text_rows()) {
    scroll_up();
    cursor_row_ = text_rows();
  }
}

void Machine::print_line(const std::string& text) {
  print_text(text);
  new_line();
}

namespace {

// A reply reads as an integer when it is one optional sign and digits, with
// spaces around it allowed, and lies within -32768..32767; an empty reply is 0.
std::optional<int16_t> parse_integer_reply(const std::string& reply) {
  size_t begin = reply.find_first_not_of(' ');
  // An empty or all-space reply reads as 0.
  if (begin == std::string::npos) return int16_t{0};
  size_t end = reply.find_last_not_of(' ');
  std::string text = reply.substr(begin, end - begin + 1);
  size_t digits = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  // A sign with no digits after it is refused.
  if (digits == text.size()) return std::nullopt;
  long value = 0;
  for (size_t i = digits; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Stopping at 32768 keeps the value small and still lets "-32768" through. "32768" itself then
    // fails the range check below.
    if (value > 32768) return std::nullopt;
  }
  if (text[0] == '-') value = -value;
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

}  // namespace

int16_t Machine::input_integer(const std::string& prompt, bool ask_mark) {
  constexpr char kEnter = 13;
  constexpr char kBackspace = 8;
  constexpr size_t kLongestReply = 255;
  // Each failed reply prints "Redo from start" and asks again, prompt included, until a reply
  // parses.
  for (;;) {
    print_text(prompt);
    if (ask_mark) print_text("? ");
    std::string reply;
    std::vector<std::pair<int, int>> echo_cells;  // where each typed character was shown
    for (;;) {
      KeyText key = wait_key();
      if (key.size() != 1) continue;  // extended keys do nothing here
      const char c = key[0];
      if (c == kEnter) break;
      if (c == kBackspace) {
        if (reply.empty()) continue;
        reply.pop_back();
        // echo_cells records where each echoed character was drawn, so Backspace returns to the
        // right cell even after the echo wrapped to a new row.
        auto [row, column] = echo_cells.back();
        echo_cells.pop_back();
        cursor_row_ = row;
        cursor_column_ = column;
        draw_glyph_cell(' ', row, column);
        continue;
      }
      // Control characters other than Enter and Backspace are ignored, and the reply stops growing
      // at 255 characters.
      if (static_cast<unsigned char>(c) < 32 || reply.size() >= kLongestReply) continue;
      reply.push_back(c);
      put_character(static_cast<unsigned char>(c));
      // put_character has already advanced the cursor, so the cell just drawn is one column to the
      // left.
      echo_cells.emplace_back(cursor_row_, cursor_column_ - 1);
    }
    new_line();
    if (auto value = parse_integer_reply(reply)) return *value;
    print_line("Redo from start");
  }
}

void Machine::set_pixel_unclipped(int x, int y, int colour) {
  if (screen_.mode == ScreenMode::graphics_320x200) {
    frame_buffer_[static_cast<size_t>(y * kScreenWidth + x)] = static_cast<uint8_t>(colour);
  } else if (screen_.mode == ScreenMode::graphics_640x480) {
    // Mode 12 keeps only the low 4 bits of the colour, its 16 colours.
    pixels_640x480_[static_cast<size_t>(y * kVgaWidth + x)] = static_cast<uint8_t>(colour & 15);
  }
}

void Machine::plot_pixel(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= screen_width() || y >= screen_height()) return;
  set_pixel_unclipped(x, y, colour);
}

int16_t Machine::read_pixel(int x, int y) const {
  // -1 marks a pixel outside the screen; in text mode that is every pixel.
  if (x < 0 || y < 0 || x >= screen_width() || y >= screen_height()) return -1;
  if (screen_.mode == ScreenMode::graphics_320x200) return frame_buffer_[static_cast<size_t>(y * kScreenWidth + x)];
  return pixels_640x480_[static_cast<size_t>(y * kVgaWidth + x)];
}

// Bresenham's line, clipped pixel by pixel. The programs draw only horizontal,
// vertical and 45-degree lines, whose pixels any line algorithm agrees on.
void Machine::draw_line(int x1, int y1, int x2, int y2, int colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int step_x = x1 < x2 ? 1 : -1;
  const int step_y = y1 < y2 ? 1 : -1;
  // From (0,0) to (3,3): dx is 3, dy is -3 and error starts at 0. At each step twice is 0, so both
  // branches move and the line runs diagonally.
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    plot_pixel(x, y, colour);
    if (x == x2 && y == y2) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += step_x;
    }
    if (twice <= dx) {
      error += dx;
      y += step_y;
    }
  }
}

void Machine::draw_box(int x1, int y1, int x2, int y2, int colour) {
  draw_line(x1, y1, x2, y1, colour);
  draw_line(x1, y2, x2, y2, colour);
  draw_line(x1, y1, x1, y2, colour);
  draw_line(x2, y1, x2, y2, colour);
}

void Machine::fill_box(int x1, int y1, int x2, int y2, int colour) {
  // The corners may come in any order. The box is clipped to the screen, and in text mode, where
  // the size is 0, nothing is filled.
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), screen_width() - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), screen_height() - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) set_pixel_unclipped(x, y, colour);
}

// --- palette ---------------------------------------------------------------

void Machine::set_dac_entry(int index, int red, int green, int blue) {
  // The index wraps to 0..255, so entry 256 writes entry 0.
  const size_t base = static_cast<size_t>(index & 0xFF) * 3;
  // The DAC port takes 8 bits and the DAC keeps the low 6 of them.
  dac_[base] = static_cast<uint8_t>(red & 63);
  dac_[base + 1] = static_cast<uint8_t>(green & 63);
  dac_[base + 2] = static_cast<uint8_t>(blue & 63);
  host_.palette_written(index & 0xFF);
}

void Machine::read_dac_entry(int index, int& red, int& green, int& blue) const {
  const size_t base = static_cast<size_t>(index & 0xFF) * 3;
  red = dac_[base];
  green = dac_[base + 1];
  blue = dac_[base + 2];
}

void Machine::set_max_scan_line(int value) {
  screen_.max_scan_line = value;
  host_.screen_changed();
}

// --- time and keys -----------------------------------------------------------

void Machine::wait_retrace() { host_.wait_retrace(); }

KeyText Machine::poll_key() {
  host_.poll_keys();
  // An empty key text means no key was waiting.
  if (auto key = keys_.pop()) return *key;
  return {};
}

KeyText Machine::wait_key() {
  while (keys_.empty()) host_.wait_key();
  return *keys_.pop();
}

float Machine::timer_seconds() {
  constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
  // The modulo keeps the time within one day of hundredths.
  const int64_t hundredths = host_.clock_hundredths() % kHundredthsPerDay;
  return store_float(static_cast<double>(hundredths) / 100.0);
}

// --- chance ------------------------------------------------------------------

float Machine::random_unit() {
  // This is a linear congruential step modulo 2^24. The 64-bit product keeps seed times multiplier
  // from overflowing, and the result seed / 2^24 lies in [0, 1).
  seed_ = static_cast<uint32_t>((static_cast<uint64_t>(seed_) * 16598013u + 12820163u) % 16777216u);
  return static_cast<float>(static_cast<double>(seed_) / 16777216.0);
}

// Reseeding keeps the seed's low 8 bits and puts into bits 8..23 the XOR of the
// two most significant 16-bit words of the value's double-precision pattern.
void Machine::reseed_random(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // For 1.0 the top word is 0x3FF0 and the next is 0, so mixed is 0x3FF0. The starting seed 327680
  // then becomes 0x3FF000.
  const uint32_t mixed = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  seed_ = (seed_ & 0xFF) | (mixed << 8);
}

// --- data file ---------------------------------------------------------------

// A missing file reads as empty. Unlike the PC's run-time, which created an empty
// file of that name, nothing is written: the data directory may be read-only, and
// the programs write no files. One line on stderr says what is missing, and
// every place it was looked for, instead.
void Machine::open_data_file(const std::string& name) {
  // Each open replaces file_ entirely, and read_byte_at serves positions from it until close.
  std::optional<std::vector<uint8_t>> bytes = files_->read(name);
  if (!bytes) {
    file_.clear();
    // Each missing name is reported only once per machine, however often it is opened.
    if (std::find(reported_missing_.begin(), reported_missing_.end(), name) == reported_missing_.end()) {
      reported_missing_.push_back(name);
      std::fprintf(stderr, "%s: data file %s not found in %s; reading it as empty\n", program_name_.c_str(),
                   name.c_str(), describe_places(files_->places()).c_str());
    }
    return;
  }
  file_ = std::move(*bytes);
}

void Machine::close_data_file() { file_.clear(); }

// --- programs ----------------------------------------------------------------

// The command names one of this system's programs ("vrknote.exe"); it is started
// from the directory of the running program, never through a shell or PATH.
void Machine::run_command(const std::string& command) {
  // Only the first word counts. It is lowercased and loses ".exe", so "VRKNOTE.EXE x" becomes
  // "vrknote".
  std::string name = command.substr(0, command.find(' '));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  // Letters, digits, '_' and '-' only: no '/' or '.', so the name cannot leave the program's own
  // directory.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
  std::error_code error;
  // /proc/self/exe gives the path of the running executable.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path program = self.parent_path() / name;
  if (!plain || error || ::access(program.c_str(), X_OK) != 0) {
    print_line("Bad command or file name");
    return;
  }
  host_.run_program(program.string());
}

// Ends the run by throwing ProgramEnd with status 0, unwinding to whatever catches it.
void Machine::end_program() { throw ProgramEnd{0}; }

}  // namespace vrk
