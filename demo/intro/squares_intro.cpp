// Squares intro: the title picture comes to life. A yellow-to-blue plasma grows
// down the left square while a small blue fire burns in the middle one, fed by
// the first glyph of the title page wandering on a looping path and by random
// sparks, its heat blurred, cooled and magnified outward from the centre. The
// bracket frames take turns turning black, later only the right one blinks;
// both squares are wiped white from the top down, then the right bracket and
// the ring fade to white.
#include "demo/demo.hpp"
#include "demo/intro/intro_shared.hpp"

namespace vrk {

namespace {

constexpr int kPlasmaLeft = 33;  // plasma pixel (x, y), x and y = 1..61, is at (33 + x, 66 + y)
constexpr int kPlasmaTop = 66;
constexpr int kFireCentreX = 160;  // fire cell (m, n) is shown at (160 + n - 31, 97 + m - 31)
constexpr int kFireCentreY = 97;
constexpr int kFireCentreCell = 31;
constexpr int kSquareCyclesAtEnd = 41;
constexpr int kRightBracket = 19;

void draw_intro_plasma(Demo& demo, const SquaresCounters& counters) {
  for (int y = 1; y <= counters.plasma_rows; ++y) {
    for (int x = 1; x <= kFireSide; ++x) {
      const int value = y + 1 > counters.wipe_row ? intro_plasma_value(demo, x, y, counters.intro_wave_phase) : 0;
      demo.pc.poke(kScreenWidth * (kPlasmaTop + y) + kPlasmaLeft + x, value);
    }
  }
}

// The first glyph of the title page, stamped into the fire at a point that
// wanders on a looping path around the centre.
void stamp_glyph_mask(Demo& demo, SquaresCounters& counters) {
  ++counters.mask_clock;
  const int mask_dx = round16(20 * std::sin(counters.mask_clock / 21.0) - 8);
  const int mask_dy = round16(20 * std::cos(counters.mask_clock / 13.0) - 8);
  for (int y = 1; y <= kGlyphSize; ++y)
    for (int x = 1; x <= kGlyphSize; ++x)
      if (demo.glyph_mask(y, x) != 0)
        demo.work_buffer[fire_grid(demo, y + mask_dy + kFireCentreCell, x + mask_dx + kFireCentreCell)] =
            demo.glyph_mask(y, x);
}

// Four sparks of seven hot cells each, at random points 4..59 (x drawn first).
void scatter_sparks(Demo& demo) {
  static constexpr int kSparkShape[7][2] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, 1}};
  for (int spark = 0; spark < 4; ++spark) {
    const int cx = floor_int(56 * static_cast<double>(demo.pc.random_unit())) + 4;
    const int cy = floor_int(56 * static_cast<double>(demo.pc.random_unit())) + 4;
    for (const auto& [dy, dx] : kSparkShape) demo.work_buffer[fire_grid(demo, cy + dy, cx + dx)] = 255;
  }
}

// The bracket highlight: every bracket_period frames the next bracket turns
// black and the one before it white again; from the fifth round on, only the
// right bracket blinks, black for half a period and white for the other half.
void step_brackets(Demo& demo, SquaresCounters& counters) {
  Machine& pc = demo.pc;
  ++counters.bracket_timer;
  if (counters.bracket_period <= counters.bracket_timer) {
    counters.bracket_timer = 0;
    ++counters.bracket_colour;
    counters.bracket_previous = static_cast<int16_t>(counters.bracket_colour - 1);
    if (counters.bracket_colour == 20) {
      counters.bracket_colour = 17;
      counters.bracket_previous = 19;
      ++counters.square_cycles;
    }
  }
  if (counters.square_cycles == 5) counters.bracket_period = 32;
  if (counters.bracket_period == 64) {
    if (counters.bracket_timer == 0) {
      pc.set_dac_entry(counters.bracket_colour, 0, 0, 0);
      pc.set_dac_entry(counters.bracket_previous, 63, 63, 63);
    }
  } else {
    if (counters.bracket_timer == 0) {
      pc.set_dac_entry(kRightBracket, 0, 0, 0);
      ++counters.square_cycles;
    }
    if (counters.bracket_timer == counters.bracket_period - counters.bracket_period / 2)
      pc.set_dac_entry(kRightBracket, 63, 63, 63);
  }
}

}  // namespace

void compute_squares_tables(Demo& demo) {
  for (int i = 0; i <= 255; ++i) demo.fire_colour_table[i] = static_cast<int16_t>(i / 2 + 128);
  for (int i = -kFireSide; i <= kFireSide; ++i) demo.grid_row_offset[i] = static_cast<int16_t>(kFireSide * i);
  // A quarter of the way to the centre, halves to even: +-2 -> 0, +-6 -> +-2, +-10 -> +-2.
  for (int i = -kFireSide; i <= kFireSide; ++i) demo.quarter_table[i] = round16(i / 4.0);
  for (int i = -kFireSide; i <= kFireSide; ++i)
    demo.quarter_row_offset[i] = demo.grid_row_offset[demo.quarter_table[i]];
}

void fill_intro_waves(Demo& demo) {
  for (int i = -64; i <= 139; ++i) {
    demo.scratch_a[i] = round16(8 * std::sin(i / 12.0));
    demo.scratch_b[i] = round16(8 * std::sin(i / 6.0));
  }
}

int16_t intro_plasma_value(const Demo& demo, int x, int y, int phase) {
  const ScratchTable& a = demo.scratch_a;
  const ScratchTable& b = demo.scratch_b;
  const int value = a[x + phase] + a[phase + y] + a[b[x - y + phase] + x] + b[a[y - x + phase] + y] + 96;
  // The sum lies in 64..128; 128 is the black first entry of the fire's colours, so it is drawn as 127.
  return static_cast<int16_t>(value == 128 ? 127 : value);
}

void blur_fire(Demo& demo, int reveal_count, int wipe_row) {
  WorkBuffer& cells = demo.work_buffer;
  for (int m = 1; m <= kFireSide; ++m) {
    const int y = m - kFireCentreCell;
    const bool shown_row = y + 45 < reveal_count && y + 32 > wipe_row;
    uint8_t* screen_row = demo.pc.frame_buffer() + kScreenWidth * (kFireCentreY + y) + kFireCentreX;
    for (int n = 1; n <= kFireSide; ++n) {
      // In place and in row order: the left and upper neighbours already hold
      // their new values. Column 1's left neighbour is column 61 of the row
      // above and column 61's right neighbour column 1 of the row below.
      const int element = fire_grid(demo, m, n);
      const int sum = cells[element - 1] + cells[element + 1] + cells[element + kFireSide] + cells[element - kFireSide];
      const int16_t heat = demo.decay_table[sum];
      cells[element] = heat;
      cells[kFireCopyStart + element] = heat;  // fire_copy (m, n)
      const int x = n - kFireCentreCell;
      screen_row[x] = static_cast<uint8_t>(shown_row ? demo.fire_colour_table[heat] : 0);
    }
  }
}

void magnify_fire(Demo& demo) {
  WorkBuffer& cells = demo.work_buffer;
  for (int m = 1; m <= kFireSide; ++m) {
    const int source_row = fire_copy(demo, m, 0) + demo.quarter_row_offset[kFireCentreCell - m];
    for (int n = 1; n <= kFireSide; ++n)
      cells[fire_grid(demo, m, n)] = cells[source_row + n + demo.quarter_table[kFireCentreCell - n]];
  }
}

void draw_squares_frame(Demo& demo, SquaresCounters& counters) {
  if (counters.reveal_count < 76) {
    ++counters.reveal_count;
    if (counters.reveal_count < 62) counters.plasma_rows = counters.reveal_count;
  }
  if (counters.square_cycles > 26) ++counters.wipe_row;
  // The phase counts 0..74: 75 frames are close to one period of scratch_a's
  // wave (2 pi 12 = 75.4) and two of scratch_b's, so the plasma loops with
  // hardly a jump, and x + phase stays within the waves' indices (up to 139).
  ++counters.intro_wave_phase;
  if (counters.intro_wave_phase == 75) counters.intro_wave_phase = 0;

  draw_intro_plasma(demo, counters);
  stamp_glyph_mask(demo, counters);
  scatter_sparks(demo);
  blur_fire(demo, counters.reveal_count, counters.wipe_row);
  magnify_fire(demo);
  step_brackets(demo, counters);
}

PartOutcome run_squares_intro(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;

  fill_intro_waves(demo);
  wait_retraces(pacing, 70);
  SquaresCounters counters;
  counters.bracket_colour = 17;
  counters.bracket_timer = 0;
  counters.bracket_period = 64;
  counters.wipe_row = 1;

  // 1824 frames: the loop ends when the bracket rounds have counted to 41.
  while (counters.square_cycles < kSquareCyclesAtEnd) {
    draw_squares_frame(demo, counters);
    if (auto outcome = poll_intro_key(demo)) return *outcome;
    metered_frame_wait(pacing, kIntroWaitThreshold, kIntroBackgroundGrey);
  }

  set_colour0_grey(pc, kIntroBackgroundGrey);
  wait_retraces(pacing, 140);
  // The right bracket brightens from black to white.
  for (int i = 0; i <= 127; ++i) {
    if (auto outcome = poll_intro_key(demo)) return *outcome;
    pc.set_dac_entry(kRightBracket, i / 2, i / 2, i / 2);
    frame_wait(pacing, kIntroWaitThreshold);
  }
  wait_retraces(pacing, 70);
  // The ring and the stroke fade to white; no key is read here.
  fade_out_to_colour(pacing, 32, 63, 256, 63, 63, 63);
  return PartOutcome::finished;
}

}  // namespace vrk
