// The note viewers vrknote and vrknote8: one set of sources, two entry procedures.
//
// All state of a viewer lives in one Note that starts zeroed: the section table,
// the loaded page (cells, glyph pixels, row colours), the motion of the ten text
// rows and the two number boxes, the progress bar and the page keys' state.
#pragma once

#include <cstdint>

#include "common/formats.hpp"
#include "common/machine.hpp"
#include "common/numbers.hpp"
#include "common/pacing.hpp"

namespace vrk {

constexpr int kSections = 5;
constexpr int kNoteSlots = 64;             // glyph slots a page can hold
constexpr int kNoteCells = 200;            // 10 rows x 20 cells
constexpr int kNotePixelsLast = 16384;     // 64 slots x 256 pixels, index 0 unused
constexpr int kPageBox = 11;               // motion object of the current-page box
constexpr int kCountBox = 12;              // motion object of the page-count box
constexpr int16_t kNoteWaitThreshold = 2;  // every wait of the viewers waits below level 2

// One entry of section_table.
struct Section {
  float first_page_pos = 0;  // file position of the section's first record
  int16_t page_count = 0;
  int16_t current_page = 0;
};

// One object of `motion`: a text row (1..10) moving sideways or a number box
// (11, 12) moving vertically.
struct MotionObject {
  int16_t screen = 0;  // shown position: x0 of a row, y0 of a box
  float pos = 0;
  float vel = 0;
  float acc = 0;      // used by glide_step
  float push = 0;     // used by bounce_step: 0 or +-rebound
  float gain = 0;     // multiplier of push, grows at every bounce_step
  float rebound = 0;  // size of push after a bounce
  int16_t armed = 0;  // which crossing of 0 triggers the next bounce (+-1)
  float scale = 0;    // divisor of pos for the shown position once `bounced` is set
};

// What `request` holds to ask for the section menu. It is a key's text, so a
// "z" typed right behind a page key asks for the menu just the same.
inline const KeyText kMenuRequest = "z";

struct Note {
  explicit Note(Machine& machine) : pacing{machine} {}
  Machine& pc() { return pacing.pc; }

  Pacing pacing;  // the machine and vsync_level
  int16_t current_section = 0;
  IndexedArray<Section, 1, kSections> section_table{};
  int16_t turn_direction = 0;  // -1 forward (leave to the left), +1 back
  KeyText request;             // the last key taken, or kMenuRequest
  int16_t total_box_settled = 0;
  int16_t page_in_style = 0;
  int16_t frame_counter = 0;

  IndexedArray<int16_t, 1, kNoteCells> note_cells{};
  IndexedArray<int16_t, 0, kNotePixelsLast> note_pixels{};
  IndexedArray<int16_t, 0, kNoteSlots> slot_base{};
  IndexedArray<int16_t, 1, 10> row_colour{};

  IndexedArray<MotionObject, 0, 20> motion{};
  int16_t bounced = 0;

  int16_t bar_pos = 0;
  int16_t bar_target = 0;  // 0..157, or -1 while leaving for the section menu

  IndexedArray<int16_t, 0, 3071> number_boxes{};
  DigitGlyphs digit_glyphs{};
};

// --- the document: note/document.cpp ---------------------------------------
void reset_section_table(Note& note);
void load_note_page(Note& note, int16_t section);
void step_bar(Note& note);
void load_row_colours(Note& note, int16_t section);
// The bar target of the current page of `section`: the share of it read, of 157 columns.
int16_t page_bar_target(const Note& note, int16_t section);

// --- motion and text rows: note/rows.cpp -------------------------------------
void glide_step(Note& note, int object);
// Sets the ten rows flying in for fly-in style 1..5 in turn_direction; returns the style's frame count.
int launch_rows_flying_in(Note& note, int16_t style);
void bounce_step(Note& note, int object);
void draw_text_row(Note& note, int16_t x0, int16_t row, int16_t first_cell, int16_t last_cell, int16_t colour_base);

// --- palette, bar frame and number boxes: note/panel.cpp ---------------------
void setup_note_palette(Note& note);
void open_bar_frame(Note& note);
void close_bar_frame(Note& note);
void render_page_number(Note& note, int16_t section, int16_t which);
void draw_number_box(Note& note, int object);

// --- the two viewers: note/viewers.cpp --------------------------------------
// Starts the current-page box of a fly-in below the screen.
void start_fly_in_boxes(Note& note);
// One frame of a page's fly-in, without its wait: bar step, boxes, ten rows.
void draw_fly_in_frame(Note& note);
// Both run on a Note the caller made (the tests watch it) and never return:
// they end with end_program.
[[noreturn]] void run_note_viewer(Note& note);
[[noreturn]] void run_sectioned_viewer(Note& note);

void run_note_viewer(Machine& pc);
void run_sectioned_viewer(Machine& pc);

}  // namespace vrk
