// The note document: the fixed section table, the page loader that reads one
// page record of vrknote.dat and the glyphs it names from fonts16a.fnt, the
// progress bar it advances while it reads, and the row colours of tcolours.dat.
//
// A page load shows as a moving bar: one bar column and one retrace per glyph
// slot. Whatever the files hold, the loader writes only inside note_cells and
// note_pixels: slots beyond the 64 of the page storage are not read (the bar
// still steps for them), and a cell value above 64 is kept as 0.
#include <vector>

#include "note/note.hpp"

namespace vrk {

namespace {

// Where the sections lie in vrknote.dat (in the file their order is 1, 2, 4, 3, 5).
constexpr Section kSectionTable[kSections] = {
    {238.0f, 7, 1}, {1878.0f, 66, 1}, {115333.0f, 246, 1}, {17134.0f, 426, 1}, {172259.0f, 248, 1},
};

constexpr int kBarLeft = 82;
constexpr int kBarTop = 175;
constexpr int kBarBottom = 180;
constexpr int kBarFirstColour = 128;  // the red-to-yellow ramp, two columns per entry
constexpr int kRecordTail = 201;      // the L byte and the 200 cells after the codes

// Positions are 32-bit reals; every one the document reaches is a whole number.
long position_of(float position) { return static_cast<long>(round_even(position)); }

}  // namespace

void reset_section_table(Note& note) {
  for (int s = 1; s <= kSections; ++s) note.section_table[s] = kSectionTable[s - 1];
}

void load_note_page(Note& note, int16_t section) {
  Machine& pc = note.pc();
  const Section& entry = note.section_table[section];
  pc.open_data_file("vrknote.dat");
  float position = entry.first_page_pos;
  for (int j = 2; j <= entry.current_page; ++j) {
    const int length = pc.read_byte_at(position_of(position));
    position = store_float(static_cast<double>(length) + position + kRecordTail);
  }
  const int length = pc.read_byte_at(position_of(position));
  std::vector<int16_t> codes(static_cast<size_t>(length) + 1, 0);
  for (int k = 1; k <= length; ++k) {
    position = store_float(static_cast<double>(position) + 1);
    codes[static_cast<size_t>(k)] = static_cast<int16_t>(pc.read_byte_at(position_of(position)));
  }
  for (int n = 1; n <= kNoteCells; ++n) {
    position = store_float(static_cast<double>(position) + 1);
    const int value = pc.read_byte_at(position_of(position));
    note.note_cells[n] = static_cast<int16_t>(value <= kNoteSlots ? value : 0);
  }
  pc.close_data_file();

  pc.open_data_file("fonts16a.fnt");
  int m = 0;
  for (int k = 1; k <= length; ++k) {
    step_bar(note);
    frame_wait(note.pacing, kNoteWaitThreshold);
    if (k > kNoteSlots) continue;
    // code x 256 is a 16-bit product: codes above 127 wrap to positions before
    // the start of the file, which read as 0 (a blank glyph).
    const int16_t glyph_start = wrap16(codes[static_cast<size_t>(k)] * 256);
    // The pixel offset counts 1..256 in a real, exactly: the glyph's pixels
    // are the whole positions glyph_start + 1 .. glyph_start + 256, stored in
    // note_pixels[m + 1 .. m + 256], slot k's place.
    static_assert(kNoteSlots * 256 <= kNotePixelsLast, "every slot's pixels fit in note_pixels");
    int16_t* const pixels = &note.note_pixels[m + 1];
    for (int pixel = 1; pixel <= 256; ++pixel)
      pixels[pixel - 1] = static_cast<int16_t>(pc.read_byte_at(glyph_start + pixel));
    m += 256;
  }
  pc.close_data_file();
}

void step_bar(Note& note) {
  if (note.bar_pos == note.bar_target) return;
  const int x = kBarLeft + note.bar_pos;
  if (note.bar_pos < note.bar_target) {
    note.pc().draw_line(x, kBarTop, x, kBarBottom, note.bar_pos / 2 + kBarFirstColour);
    note.bar_pos = wrap16(note.bar_pos + 1);
  } else {
    note.pc().draw_line(x, kBarTop, x, kBarBottom, 0);
    note.bar_pos = wrap16(note.bar_pos - 1);
  }
}

void load_row_colours(Note& note, int16_t section) {
  Machine& pc = note.pc();
  pc.open_data_file("tcolours.dat");
  int16_t before = 0;  // bytes of the sections in front of this one
  for (int j = 2; j <= section; ++j) before = wrap16(before + 10 * note.section_table[j - 1].page_count);
  const int16_t first = wrap16(10 * note.section_table[section].current_page + before - 10);
  for (int k = 1; k <= 10; ++k) note.row_colour[k] = wrap16(16 * pc.read_byte_at(first + k));
  pc.close_data_file();
}

int16_t page_bar_target(const Note& note, int16_t section) {
  const Section& entry = note.section_table[section];
  const int16_t count = entry.page_count;
  const float read = store_float(1.0 - static_cast<double>(wrap16(count - entry.current_page)) / count);
  return round16(static_cast<double>(read) * 157);
}

}  // namespace vrk
