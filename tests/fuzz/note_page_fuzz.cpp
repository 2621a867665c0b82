// Fuzzes the note viewers' page loader with any vrknote.dat: a header picks
// the section, its current page (any 16-bit value), where the section's first
// record lies (the fixed table, or a position in the first 64 KiB so that
// small inputs reach every record shape), the progress bar's position and
// target, and a row to draw at an x; the rest is the file. After the load the
// page's boxes and the chosen row are drawn, as the viewers do. The checked
// tables abort on any index outside note_cells, note_pixels or the boxes.
#include "fuzz_support.hpp"
#include "note/note.hpp"

namespace {

constexpr size_t kHeader = 10;

struct NoteRig {
  NoteRig() : note(vrk::fuzz::machine().pc) {
    // A small font: glyphs 0..7 with levels up to 255, the rest reads as zeros.
    static uint8_t font[8 * 256];
    for (size_t i = 0; i < sizeof font; ++i) font[i] = static_cast<uint8_t>(i * 7 + i / 256);
    vrk::fuzz::machine().write("fonts16a.fnt", font, sizeof font);
    note.pc().set_screen_mode(vrk::ScreenMode::graphics_320x200);
    vrk::setup_note_palette(note);
  }
  vrk::Note note;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  if (size < kHeader) return 0;
  static NoteRig* rig = new NoteRig();
  Note& note = rig->note;
  fuzz::machine().write("vrknote.dat", data + kHeader, size - kHeader);

  const int16_t section = static_cast<int16_t>(1 + data[0] % kSections);
  reset_section_table(note);
  Section& entry = note.section_table[section];
  entry.current_page = static_cast<int16_t>(data[1] | data[2] << 8);
  if (data[3] & 1) entry.first_page_pos = static_cast<float>(1 + (data[4] | data[5] << 8));
  note.bar_pos = static_cast<int16_t>(data[6] % 158);
  note.bar_target = static_cast<int16_t>(data[7] % 159 - 1);

  load_note_page(note, section);
  step_bar(note);
  page_bar_target(note, section);
  if (entry.current_page >= 0 && entry.current_page <= 999) {
    render_page_number(note, section, 0);
    render_page_number(note, section, 1);
  }
  const int16_t row = static_cast<int16_t>(1 + data[8] % 10);
  const int16_t x0 = static_cast<int16_t>(static_cast<int>(data[9]) * 3 - 400);
  draw_text_row(note, x0, row, 1, 20, note.row_colour[row]);
  return 0;
}
