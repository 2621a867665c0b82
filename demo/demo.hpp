// The demo-wide state of vrkdemo and the procedures of its parts.
//
// Everything the parts share lives in one Demo that starts zeroed, as all of the
// program's state did when it started; each part keeps its own counters in its
// own file and receives the Demo by reference.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/formats.hpp"
#include "common/machine.hpp"
#include "common/numbers.hpp"
#include "common/pacing.hpp"

namespace vrk {

enum class PartOutcome { finished, skip_to_main, quit };
enum class ShowKey { none, escape, space };

// One piece of moving lettering of the intro (records 1..12).
struct IntroMotion {
  float position = 0;
  float velocity = 0;
  float acceleration = 0;
  float jerk = 0;
  int16_t screen_x = 0;
};

using ScratchTable = IndexedArray<int16_t, -1024, 1024>;
using GridTable = IndexedArray<int16_t, -61, 61>;

struct Demo {
  explicit Demo(Machine& machine) : pc(machine), pacing{machine} {}

  Machine& pc;
  Pacing pacing;     // vsync_level and saved_palette
  KeyText last_key;  // the last poll of a part's frame loop

  GlyphStore glyph_store;  // created at start-up, [0..64][0..16][0..16]
  PageLayout page_layout;
  WorkBuffer work_buffer;  // 0..32000
  IndexedArray<int16_t, 0, 1024> decay_table;
  ScratchTable scratch_a;
  ScratchTable scratch_b;
  ScratchTable scratch_c;
  IndexedArray2D<int16_t, 0, 16, 0, 16> glyph_mask;  // [row][column]
  SpriteImage sprite_image;

  // Start-up tables of the squares intro.
  IndexedArray<int16_t, 0, 255> fire_colour_table;
  GridTable grid_row_offset;
  GridTable quarter_table;
  GridTable quarter_row_offset;

  std::array<IntroMotion, 13> intro_motion{};  // records 1..12

  // Buffers that parts create and keep until the program ends.
  DynamicArray<int16_t> fire_buffer;      // 0..28800, the fire
  DynamicArray<int16_t> feedback_buffer;  // 0..32000, the feedback effect
};

// One poll of the keyboard by a part's frame loop: the key goes into last_key
// and is classified (Escape, exactly " ", anything else).
ShowKey poll_show_key(Demo& demo);

// The program's entry: about screen, menu, parts, end screen.
void run_demo(Machine& pc);

// Start-up: the four tables of the squares intro, in their order.
void compute_squares_tables(Demo& demo);

// The intro parts.
PartOutcome run_title_intro(Demo& demo);
PartOutcome run_squares_intro(Demo& demo);
PartOutcome run_boring_intro(Demo& demo);

// The main show, in the order the sequencer runs it.
PartOutcome run_text_pages(Demo& demo);
PartOutcome run_plasma_rising_panel(Demo& demo);
PartOutcome run_plasma_curtain(Demo& demo);
PartOutcome run_plasma_deep_curtain(Demo& demo);
PartOutcome run_rotozoomer(Demo& demo);
PartOutcome run_fire(Demo& demo);
PartOutcome run_plasma_window(Demo& demo);
PartOutcome run_feedback(Demo& demo);
PartOutcome run_layered_rotozoomer(Demo& demo);

}  // namespace vrk
