// Fuzzes the note viewers' row colour reader with any tcolours.dat: the first
// byte picks the section, the next two its current page (any 16-bit value);
// the rest is the file. The colours then draw a row, as the viewers do.
#include "fuzz_support.hpp"
#include "note/note.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  if (size < 3) return 0;
  static Note* note = [] {
    Note* made = new Note(fuzz::machine().pc);
    made->pc().set_screen_mode(ScreenMode::graphics_320x200);
    setup_note_palette(*made);
    return made;
  }();
  fuzz::machine().write("tcolours.dat", data + 3, size - 3);
  const int16_t section = static_cast<int16_t>(1 + data[0] % kSections);
  reset_section_table(*note);
  note->section_table[section].current_page = static_cast<int16_t>(data[1] | data[2] << 8);
  load_row_colours(*note, section);
  const int16_t row = static_cast<int16_t>(1 + data[0] / kSections % 10);
  draw_text_row(*note, 0, row, 1, 20, note->row_colour[row]);
  return 0;
}
