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

// Colour 0 is black in the main show, so its CPU meter waits in black.
constexpr int16_t kShowMeterGrey = 0;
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
  // The three scratch tables pass from part to part, each part filling the
  // entries it reads, with one exception: the text pages read scratch_b beyond
  // -160..159 and scratch_c beyond -24..24 as the 0 of start-up, which nothing
  // before them writes (the squares intro's waves fill scratch_a and scratch_b
  // over -64..139 only). What parts leave for later ones without their reading
  // it: the second plasma run fills only scratch_a, so scratch_b and scratch_c
  // keep the first run's tables; the fire writes only scratch_a[0..640], the
  // rest keeping the rotozoomer's carry table; the layered rotozoomer leaves
  // scratch_a as the feedback filled it.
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

// The end of a part: the CPU meter's colour back to black, the screen faded to
// black and cleared.
void finish_part(Demo& demo);

// The program's entry: about screen, menu, parts, end screen.
void run_demo(Machine& pc);

// Start-up: the four tables of the squares intro, in their order.
void compute_squares_tables(Demo& demo);

// decay_table's start-up contents, which the feedback's set-up restores: entry
// i = i div 4 - 3, and 0 where that is negative.
void fill_start_up_decay_table(Demo& demo);
// A texture wrap table for an image `period` texels across or down: n in
// 1..period maps to itself, 0 and every negative multiple of the period to 0
// (the image's blank column or row), other negative n to n mod period. Positive
// n beyond the period repeat 1..period.
void fill_wrap_table(ScratchTable& table, int period);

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

// --- Second half of the main show: the frame steps of its parts, callable one
// at a time by the tests and the benchmarks. ---------------------------------

// Fire: fills scratch_a (embers), decay_table and fire_buffer and sets the palette.
void prepare_fire(Demo& demo);
// One generation of the heat field, drawn into frame_buffer as the two walls.
void update_fire(Demo& demo);
// Draws feed_offset and feeds the hidden bottom rows (with zeros from frame 450 on).
void feed_fire(Demo& demo, int16_t frame);

// The feedback effect runs this many frames; its tables cover them.
constexpr int16_t kFeedbackFrames = 800;

// The feedback effect's own tables: prepare_feedback fills them, each frame
// moves the stars and the wave.
struct FeedbackTables {
  IndexedArray<int16_t, -100, 100> row_offset;
  IndexedArray<int16_t, -159, 160> zoom_shift_x;
  IndexedArray<int16_t, -49, 49> zoom_shift_y;
  IndexedArray2D<int16_t, 0, 16, 0, 16> star_pattern;  // [row][column]
  IndexedArray<int16_t, 1, 4> orbit_x_period;
  IndexedArray<int16_t, 1, 4> orbit_y_period;
  IndexedArray<int16_t, 1, 4> orbit_x_radius;
  IndexedArray<int16_t, 1, 4> orbit_y_radius;
  IndexedArray<int16_t, 1, 4> star_x;
  IndexedArray<int16_t, 1, 4> star_y;
  int16_t wave_phase = 0;
  int16_t wave_step = 0;
  int16_t frame = 0;
};

// The feedback set-up: the 320x100 display, the first picture, the tables, the
// grey palette and the star sprite.
void prepare_feedback(Demo& demo, FeedbackTables& feedback);
// One frame of the feedback effect from the frame count on (without the key poll and the wait).
void draw_feedback_frame(Demo& demo, FeedbackTables& feedback);
// Its last two steps: the in-place blur into feedback_buffer and the screen, then the enlargement.
void blur_feedback_picture(Demo& demo);
void enlarge_feedback_picture(Demo& demo, const FeedbackTables& feedback);

// The layered rotozoomer runs this many frames; its tables cover them.
constexpr int16_t kLayeredRotozoomerFrames = 500;

// The layered rotozoomer's own tables and clocks.
struct LayeredRotozoomerTables {
  ScratchTable sine_16;
  ScratchTable sine_32;
  ScratchTable sine_48;
  IndexedArray<int16_t, -1000, 1000> band_front;
  IndexedArray<int16_t, -1000, 1000> band_middle;
  IndexedArray<int16_t, -1000, 1000> band_back;
  int16_t phase_1 = 0;
  int16_t phase_2 = 0;
  int16_t phase_3 = 0;
  int16_t run_frame = 0;
  int16_t roto_zoom = 0;
  int16_t roto_cos = 0;
  int16_t roto_sin = 0;
};

// The layered rotozoomer's set-up: palette, image, wrap tables, band masks and sines.
void prepare_layered_rotozoomer(Demo& demo, LayeredRotozoomerTables& roto);
// One frame of the layered rotozoomer from the clocks on (without the key poll and the wait).
void draw_layered_rotozoomer_frame(Demo& demo, LayeredRotozoomerTables& roto);

// --- First half of the main show: the pieces the tests and the benchmarks
// drive one frame at a time. ------------------------------------------------

// One frame of the zooming text pages: the text band of work_buffer magnified by
// 1 / divisor about the screen centre onto rows 0..198.
void draw_zoomed_text(Demo& demo, float divisor);
// The pause and melt after a text page; reports Escape or Space if one ended it.
ShowKey smear_text_band(Demo& demo);
// One melt frame of the text band in work_buffer, drawn onto rows 78..128.
void melt_text_band(Demo& demo);
// The first sprite scene's zoom in run frame f (1..800): 128 / zoom is its scale.
int16_t rotozoom_zoom(int16_t f);
// One paced frame of the first sprite scene, turned by run_frame / period and
// scaled by 128 / zoom, over a width x height screen.
void draw_rotozoom(Demo& demo, int16_t run_frame, int16_t period, int16_t zoom, int16_t width, int16_t height);

}  // namespace vrk
