// The emulated PC: VGA modes 0, 12 and 13, the DAC, the keyboard buffer, the
// data file, the clock and the random generator. Every program reaches the
// outside world only through a Machine, and a Machine only through its Host.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/data_files.hpp"
#include "common/host_interface.hpp"

namespace vrk {

// Thrown for a failure the PC's run-time would have stopped the program for.
struct FatalError {
  std::string message;  // "Out of memory"
};

class Machine {
 public:
  // Reads its data files from one directory.
  Machine(Host& host, std::string program_name, std::string data_directory);
  // Reads its data files from `files`, which must outlive the machine.
  Machine(Host& host, std::string program_name, const DataFiles& files);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- display ------------------------------------------------------------
  void set_screen_mode(ScreenMode mode);
  ScreenMode screen_mode() const { return screen_.mode; }
  void clear_screen();
  void set_cursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void set_text_colour(int colour);
  void print_line(const std::string& text);
  // Prints without the line end (input echo and prompts).
  void print_text(const std::string& text);
  void new_line();
  int16_t input_integer(const std::string& prompt, bool ask_mark);

  void plot_pixel(int x, int y, int colour);
  int16_t read_pixel(int x, int y) const;
  void draw_line(int x1, int y1, int x2, int y2, int colour);
  void draw_box(int x1, int y1, int x2, int y2, int colour);
  void fill_box(int x1, int y1, int x2, int y2, int colour);

  // Direct write into the 64 KiB frame buffer memory of mode 13: offsets
  // 64000..65535 are held but never shown, offsets outside 0..65535 reach no
  // memory and are dropped. Only the low 8 bits of the value are stored.
  void poke(long offset, int value) {
    if (offset >= 0 && offset < kFrameBufferMemory)
      frame_buffer_[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
  }
  // The frame buffer for effects that write whole rows; callers stay below 65536.
  uint8_t* frame_buffer() { return frame_buffer_.data(); }
  const uint8_t* frame_buffer() const { return frame_buffer_.data(); }
  const uint8_t* pixels_640x480() const { return pixels_640x480_.data(); }
  const uint16_t* text_cells() const { return text_cells_.data(); }

  // --- palette (VGA DAC) --------------------------------------------------
  // Writes one entry; each component keeps its low 6 bits, as the DAC does.
  void set_dac_entry(int index, int red, int green, int blue);
  void read_dac_entry(int index, int& red, int& green, int& blue) const;
  const uint8_t* dac() const { return dac_.data(); }

  void set_max_scan_line(int value);
  int max_scan_line() const { return screen_.max_scan_line; }

  // --- time and keys ------------------------------------------------------
  void wait_retrace();
  KeyText poll_key();
  // Blocks until a key is pressed and returns it.
  KeyText wait_key();
  float timer_seconds();

  // --- chance -------------------------------------------------------------
  float random_unit();
  void reseed_random(double value);
  uint32_t random_seed() const { return seed_; }

  // --- data file ----------------------------------------------------------
  void open_data_file(const std::string& name);
  // The byte at a 1-based position of the open file; 0 beyond its end.
  int read_byte_at(long position) const {
    if (position < 1 || position > static_cast<long>(file_.size())) return 0;
    return file_[static_cast<size_t>(position - 1)];
  }
  void close_data_file();
  const DataFiles& data_files() const { return *files_; }

  // --- programs -----------------------------------------------------------
  void run_command(const std::string& command);
  [[noreturn]] void end_program();
  const std::string& program_name() const { return program_name_; }

  const Screen& screen() const { return screen_; }

 private:
  Machine(Host& host, std::string program_name, std::unique_ptr<DataFiles> files);
  void start();
  void put_character(unsigned char character);
  void draw_glyph_cell(unsigned char character, int row, int column);
  void scroll_up();
  int text_columns() const;
  int text_rows() const;
  void set_pixel_unclipped(int x, int y, int colour);
  int screen_width() const;
  int screen_height() const;
  void load_default_palette();

  Host& host_;
  std::string program_name_;
  std::unique_ptr<DataFiles> owned_files_;
  const DataFiles* files_;
  Screen screen_;
  std::array<uint8_t, kFrameBufferMemory> frame_buffer_{};
  std::vector<uint8_t> pixels_640x480_;
  std::array<uint16_t, kTextColumns * kTextRows> text_cells_{};
  std::array<uint8_t, 768> dac_{};
  KeyQueue keys_;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int text_colour_ = 7;
  uint32_t seed_ = 327680;
  std::vector<uint8_t> file_;
  std::vector<std::string> reported_missing_;
};

// The standard VGA BIOS 256-colour table, loaded by every graphics mode set.
const std::array<uint8_t, 768>& default_vga_palette();

}  // namespace vrk
