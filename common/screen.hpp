// What the emulated display shows: a read-only view of the machine's picture
// memories and palette, and the display's timing as the virtual clocks count it.
#pragma once

#include <cstdint>

namespace vrk {

// The display modes the programs set, under the numbers the programs and the
// trace know them by.
enum class ScreenMode : int {
  text_80x25 = 0,         // 80x25 text cells
  graphics_640x480 = 12,  // 640x480 pixels in 16 colours, 80x30 text cells of 8x16
  graphics_320x200 = 13,  // 320x200 pixels in 256 colours, 40x25 text cells of 8x8
};

// The sizes of the display modes' pictures and memories.
constexpr int kScreenWidth = 320;  // mode 13
constexpr int kScreenHeight = 200;
constexpr int kFrameBufferShown = 64000;   // bytes of the 320x200 picture
constexpr int kFrameBufferMemory = 65536;  // the whole 64 KiB window at segment 0xA000
constexpr int kVgaWidth = 640;             // mode 12
constexpr int kVgaHeight = 480;
constexpr int kTextColumns = 80;  // mode 0
constexpr int kTextRows = 25;

// What the display shows, read by the host whenever it presents a picture.
// All pointers stay valid for the life of the machine.
struct Screen {
  ScreenMode mode = ScreenMode::text_80x25;
  int max_scan_line = 1;                    // mode 13: 1 shows 200 rows, 3 shows rows 0..99 twice as tall
  const uint8_t* frame_buffer = nullptr;    // mode 13: 65536 bytes, bytes 0..63999 shown
  const uint8_t* pixels_640x480 = nullptr;  // mode 12: one colour index (0..15) per pixel
  const uint16_t* text_cells = nullptr;     // mode 0: 80x25 cells, character | attribute << 8
  const uint8_t* dac = nullptr;             // 256 entries of (red, green, blue), each 0..63
  const uint8_t* glyphs_8x16 = nullptr;     // the character set for the text screen, 16 bytes a glyph
};

// The retrace rates of the two VGA timings the programs use.
constexpr double kRetraceHz70 = 70.0;  // modes 0 and 13 (the VGA's 70.086 Hz, counted as 70)
constexpr double kRetraceHz60 = 60.0;  // mode 12

}  // namespace vrk
