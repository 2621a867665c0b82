// The panel below the text rows and the viewers' colours: the seven 16-entry
// text ramps and the bar's red-to-yellow ramp, the white frame that opens
// around the progress bar at start-up and closes at the exit from the menu,
// and the two three-digit boxes (current page at the left, page count at the
// right) that slide in from below the screen.
#include "note/note.hpp"

namespace vrk {

namespace {

constexpr int kFrameColour = 15;  // the grey ramp's brightest entry, (60, 60, 60)
constexpr int kBoxRows = 32;
constexpr int kBoxColumns = 48;
constexpr int kBoxSize = kBoxRows * kBoxColumns;
constexpr int kDigitRowsStart = 8 * kBoxColumns;  // the digits fill box rows 9..24
constexpr float kLevelStep = 4.2f;
constexpr float kBarRampStep = 1.3f;

// Components of band b at a level: grey, red, green, blue, yellow, magenta, cyan.
constexpr int kBandRed[7] = {1, 1, 0, 0, 1, 1, 0};
constexpr int kBandGreen[7] = {1, 0, 1, 0, 1, 0, 1};
constexpr int kBandBlue[7] = {1, 0, 0, 1, 0, 1, 1};

}  // namespace

void setup_note_palette(Note& note) {
  for (int i = 1; i <= kNoteSlots; ++i) note.slot_base[i] = wrap16((i - 1) * 256);
  Machine& pc = note.pc();
  for (int band = 0; band <= 6; ++band) {
    for (int i = 1; i <= 16; ++i) {
      // (i - 16) x 4.2 is negative; the DAC keeps its low 6 bits, which turns
      // -63 .. -4 into the rising levels 1 .. 60 and leaves 0 black at i = 16.
      const int level = round16((i - 16) * static_cast<double>(kLevelStep)) & 0xFF;
      pc.set_dac_entry(16 * band + i, level * kBandRed[band], level * kBandGreen[band], level * kBandBlue[band]);
    }
  }
  for (int i = 1; i <= 80; ++i) pc.set_dac_entry(127 + i, 63, round16(i / static_cast<double>(kBarRampStep)), 0);
  pc.set_dac_entry(220, 63, 63, 63);
}

void open_bar_frame(Note& note) {
  Machine& pc = note.pc();
  load_digit_glyphs(pc, note.digit_glyphs);
  for (int i = 0; i <= 5; ++i) {
    pc.draw_box(160, 178 - i, 160, 177 + i, kFrameColour);
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
  for (int i = 0; i <= 80; ++i) {
    pc.draw_box(160 - i, 173, 160 + i, 182, kFrameColour);
    pc.draw_box(161 - i, 174, 159 + i, 181, 0);
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
}

void close_bar_frame(Note& note) {
  Machine& pc = note.pc();
  for (int i = 0; i <= 4; ++i) {
    pc.draw_line(80, 173 + i, 240, 173 + i, kFrameColour);
    pc.draw_line(80, 182 - i, 240, 182 - i, kFrameColour);
    pc.draw_line(80, 172 + i, 240, 172 + i, 0);
    pc.draw_line(80, 183 - i, 240, 183 - i, 0);
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
  for (int i = 0; i <= 80; ++i) {
    pc.plot_pixel(80 + i, 177, 0);
    pc.plot_pixel(80 + i, 178, 0);
    pc.plot_pixel(240 - i, 177, 0);
    pc.plot_pixel(240 - i, 178, 0);
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
}

// Leading zeros are drawn: page 7 shows as 007.
void render_page_number(Note& note, int16_t section, int16_t which) {
  const Section& entry = note.section_table[section];
  const int value = which == 1 ? entry.page_count : entry.current_page;
  const int hundreds = value / 100;
  const int tens = (value - 100 * hundreds) / 10;
  const int units = value - 100 * hundreds - 10 * tens;
  const int digits[3] = {hundreds, tens, units};
  const int box = kBoxSize * which + kDigitRowsStart;
  for (int e = 0; e <= 15; ++e)
    for (int k = 0; k <= 2; ++k)
      for (int x = 0; x <= 15; ++x)
        note.number_boxes[box + kBoxColumns * e + 16 * k + x] = note.digit_glyphs[256 * digits[k] + 16 * e + x];
}

// The whole 48x32 block is written, its blank rows in the band's black entry,
// so a box that moves at most 8 rows a frame covers its previous image.
void draw_number_box(Note& note, int object) {
  const int which = object - kPageBox;
  const int left = object == kPageBox ? 16 : 256;
  const int colour_base = object == kPageBox ? 16 : 64;
  const int top = note.motion[object].screen;
  uint8_t* const frame = note.pc().frame_buffer();
  for (int i = 1; i <= kBoxRows; ++i) {
    const int y = top + i;
    if (y < 0 || y >= kScreenHeight) continue;
    const int16_t* pixels = &note.number_boxes[kBoxSize * which + kBoxColumns * (i - 1)];
    uint8_t* out = frame + y * kScreenWidth + left + 1;
    for (int j = 0; j < kBoxColumns; ++j) out[j] = static_cast<uint8_t>(colour_base + pixels[j]);
  }
}

}  // namespace vrk
