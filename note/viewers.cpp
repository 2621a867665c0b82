// The note viewers (not built yet): each asks its question and ends.
#include "note/note.hpp"

namespace vrk {

void run_note_viewer(Machine& pc) {
  pc.set_screen_mode(0);
  pc.set_cursor(5, 1);
  pc.input_integer("Vsync", true);
  pc.end_program();
}

void run_sectioned_viewer(Machine& pc) {
  pc.set_screen_mode(0);
  pc.set_cursor(5, 1);
  pc.input_integer("Choose your destiny:", true);
  pc.end_program();
}

}  // namespace vrk
