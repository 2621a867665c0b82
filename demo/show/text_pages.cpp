// Zooming text pages: the main show opens by fading the screen to black and
// flashing it white through palette entry 0. Then eight pages of three lines of
// 16x16 lettering in grey shades come up enormously magnified about the screen
// centre and shrink to their natural size over 211 frames; each stands still for
// four seconds, then everything but the text band is erased and the letters melt
// sideways into dim grey smears. The eighth page keeps shrinking to a tenth of
// its size and fades to black on the way.
#include <array>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int16_t kTextThreshold = 5;  // every wait of the part (flash, zoom, pause, melt)
constexpr int kPages = 8;
constexpr int kPauseRetraces = 280;  // four seconds of rest before the melt
constexpr int kMeltFrames = 256;
constexpr int kPageFadeSteps = 100;  // the eighth page's fade to black
constexpr float kStartDivisor = 64.0f;
constexpr float kDivisorShrink = 1.02f;
constexpr float kFadeFromDivisor = 2.0f;

// Which record and which three rows of it each page shows (index 1..8).
constexpr std::array<int, kPages + 1> kPageRecords = {0, 1, 1, 2, 2, 2, 3, 3, 3};
constexpr std::array<int, kPages + 1> kPageFirstRows = {0, 4, 7, 0, 3, 6, 0, 3, 6};
// The divisor each page shrinks to: natural size, and a tenth for the last page.
constexpr std::array<float, kPages + 1> kPageZoomLimits = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f};

// Greys for colours 1..16: round((i - 16) * 4.2) is negative, and the DAC's low
// 6 bits turn it into the ramp 1, 5, 9, ... 60, 0 that the lettering relies on.
void set_page_palette(Machine& pc) {
  for (int i = 1; i <= 16; ++i) {
    const int16_t grey = round16((i - 16) * static_cast<double>(4.2f));
    pc.set_dac_entry(i, grey, grey, grey);
  }
  for (int i = 17; i <= 255; ++i) pc.set_dac_entry(i, 0, 0, 0);
}

// One step s of the last page's fade: every entry moves s hundredths of the way
// from the saved palette to black.
void write_page_fade(Demo& demo, float step) {
  const SavedPalette& saved = demo.pacing.saved_palette;
  const auto towards_black = [step](float start) {
    return round16(start + (0.0 - start) * static_cast<double>(step) / kPageFadeSteps);
  };
  for (int e = 0; e < 256; ++e) {
    const size_t i = static_cast<size_t>(e);
    demo.pc.set_dac_entry(e, towards_black(saved.red[i]), towards_black(saved.green[i]), towards_black(saved.blue[i]));
  }
}

// The column and row maps hold 0 outside the entries this part fills; a zoom-map
// value beyond the tables themselves (the last page below a divisor of 0.156)
// reads as 0 too, so it shows buffer column or row 0 like its neighbours.
int16_t map_entry(const ScratchTable& map, int16_t index) { return map.contains(index) ? map[index] : 0; }

}  // namespace

void draw_zoomed_text(Demo& demo, float divisor) {
  for (int u = -160; u <= 159; ++u) demo.scratch_a[u] = round16(u / static_cast<double>(divisor));

  // The per-pixel work is two table lookups; both are taken out of the pixel
  // loop, the column one once per frame and the row one once per row.
  std::array<int16_t, kScreenWidth> column_start{};
  for (int x = 0; x < kScreenWidth; ++x)
    column_start[static_cast<size_t>(x)] = map_entry(demo.scratch_b, demo.scratch_a[x - 160]);
  uint8_t* screen = demo.pc.frame_buffer();
  for (int y = 0; y <= 198; ++y) {
    const int16_t row_start = map_entry(demo.scratch_c, demo.scratch_a[y - 99]);
    uint8_t* row = screen + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; ++x) {
      // Only the low 8 bits of the buffer value reach the screen.
      row[x] = static_cast<uint8_t>(demo.work_buffer[column_start[static_cast<size_t>(x)] + row_start]);
    }
  }
}

// Each element becomes the average of its left neighbour, already new, and its
// right neighbour, so the letters smear to the right; element n shows at offset
// 24640 + n (row 77 + n div 320). The sum stays in 0..512 for the font's pixel
// values; a larger one reads as 0 rather than beyond the table.
void melt_text_band(Demo& demo) {
  uint8_t* screen = demo.pc.frame_buffer() + 24640;
  for (int n = 320; n <= 16320; ++n) {
    const int sum = demo.work_buffer[n - 1] + demo.work_buffer[n + 1];
    demo.work_buffer[n] = demo.decay_table.contains(sum) ? demo.decay_table[sum] : 0;
    screen[n] = static_cast<uint8_t>(demo.work_buffer[n]);  // the low 8 bits reach the screen
  }
}

ShowKey smear_text_band(Demo& demo) {
  Machine& pc = demo.pc;
  wait_retraces(demo.pacing, kPauseRetraces);

  uint8_t* screen = pc.frame_buffer();
  std::fill(screen, screen + 79 * kScreenWidth, 0);
  std::fill(screen + 125 * kScreenWidth, screen + 200 * kScreenWidth, 0);
  for (int j = 16; j <= 255; ++j) pc.set_dac_entry(j, j / 4, j / 4, j / 4);

  // The band becomes 16 times its colours, both in work_buffer (the melt's
  // input) and on the screen, where the low 8 bits pick the dim greys above.
  int n = 0;
  for (int y = 77; y <= 126; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int16_t value = wrap16(pc.read_pixel(x, y) * 16);
      demo.work_buffer[n] = value;
      pc.poke(320L * y + x, value);
      ++n;
    }
  }
  for (int j = 0; j <= 15; ++j) pc.set_dac_entry(j, j / 4, j / 4, j / 4);

  ShowKey result = ShowKey::none;
  for (int frame = 1; frame <= kMeltFrames; ++frame) {
    const ShowKey key = poll_show_key(demo);
    if (key != ShowKey::none) {
      result = key;
      break;
    }
    melt_text_band(demo);
    metered_frame_wait(demo.pacing, kTextThreshold, kShowMeterGrey);
  }
  set_meter_grey(demo.pacing, kShowMeterGrey);
  return result;
}

PartOutcome run_text_pages(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;

  fade_screen_out(pacing);
  demo.work_buffer.fill(0);
  for (int i = 0; i <= 512; ++i) demo.decay_table[i] = static_cast<int16_t>(i / 2);
  pc.clear_screen();
  // The cleared screen is all colour 0: it flashes white and darkens again.
  for (int k = 127; k >= 1; --k) {
    set_colour0_grey(pc, static_cast<int16_t>(k / 2));
    frame_wait(pacing, kTextThreshold);
  }
  for (int b = -160; b <= 159; ++b) demo.scratch_b[b] = static_cast<int16_t>(b + 160);
  for (int b = -24; b <= 24; ++b) demo.scratch_c[b] = static_cast<int16_t>(320 * b + 7680);

  // The step of the last page's fade; the part runs once per show, from 0.
  float page_fade_step = 0.0f;
  bool skipped = false;
  for (int page = 1; page <= kPages && !skipped; ++page) {
    set_page_palette(pc);
    if (page == kPages) save_palette(pacing);
    load_text_page(pc, demo.glyph_store, demo.page_layout, kPageRecords[static_cast<size_t>(page)]);
    const int first_row = kPageFirstRows[static_cast<size_t>(page)];
    for (int band = 0; band <= 2; ++band)
      render_layout_row(demo.glyph_store, demo.page_layout, demo.work_buffer, first_row + band + 1, band);

    float zoom_divisor = kStartDivisor;
    while (kPageZoomLimits[static_cast<size_t>(page)] < zoom_divisor) {
      const ShowKey key = poll_show_key(demo);
      if (key == ShowKey::escape) return PartOutcome::quit;
      if (key == ShowKey::space) {
        skipped = true;
        break;
      }
      if (page == kPages && zoom_divisor <= kFadeFromDivisor) {
        if (page_fade_step < kPageFadeSteps) page_fade_step = store_float(page_fade_step + 1.0);
        write_page_fade(demo, page_fade_step);
      }
      zoom_divisor = store_float(zoom_divisor / static_cast<double>(kDivisorShrink));
      draw_zoomed_text(demo, zoom_divisor);
      metered_frame_wait(pacing, kTextThreshold, kShowMeterGrey);
    }
    if (skipped) break;
    set_meter_grey(pacing, kShowMeterGrey);
    if (page < kPages) {
      const ShowKey key = smear_text_band(demo);
      if (key == ShowKey::escape) return PartOutcome::quit;
      if (key == ShowKey::space) break;
    }
    pc.clear_screen();
  }

  finish_part(demo);
  return PartOutcome::finished;
}

}  // namespace vrk
