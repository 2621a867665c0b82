#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "demo/show/plasma_engine.hpp"
#include "show/frame_hook.hpp"
#include "show/headless_runs.hpp"

namespace vrk {
namespace {

using testing::PartRig;

// What each retrace wait of the part shows, as one short label: the page
// palette (P: entry 1 grey 1, entry 15 grey 60, entry 16 black), the melt palette (M: entry 16
// grey 4), an all-black palette (B) or anything else (.), followed by 1 when
// the keyboard was polled since the previous wait (a zoom or melt frame) and 0
// when not (fades, the flash, the pause).
std::string label(const PartRig& rig, bool polled) {
  const uint8_t* dac = rig.pc.dac();
  std::string result = ".";
  if (std::all_of(dac, dac + 768, [](uint8_t v) { return v == 0; }))
    result = "B";
  else if (rig.colour(1) == std::array<int, 3>{1, 1, 1} && rig.colour(15) == std::array<int, 3>{60, 60, 60} &&
           rig.colour(16) == std::array<int, 3>{0, 0, 0})
    result = "P";
  else if (rig.colour(16) == std::array<int, 3>{4, 4, 4})
    result = "M";
  return result + (polled ? "1" : "0");
}

using Runs = std::vector<std::pair<std::string, int>>;

// Runs the whole part and returns the labels of its waits, run-length encoded.
Runs run_and_label(PartRig& rig) {
  Runs runs;
  int polls_seen = 0;
  rig.host.on_retrace = [&](int) {
    const std::string current = label(rig, rig.host.polls != polls_seen);
    polls_seen = rig.host.polls;
    if (!runs.empty() && runs.back().first == current)
      ++runs.back().second;
    else
      runs.emplace_back(current, 1);
  };
  EXPECT_EQ(run_text_pages(*rig.demo), PartOutcome::finished);
  return runs;
}

Runs expected_runs() {
  // Opening: 63 fade steps, then the 127 steps of the white flash on entry 0.
  Runs runs = {{".0", 62}, {"B0", 1}, {".0", 126}, {"B0", 1}};
  for (int page = 1; page <= 7; ++page) {
    runs.push_back({"P1", 211});  // zoom frames
    runs.push_back({"P0", 280});  // the pause
    runs.push_back({"M1", 256});  // the melt
  }
  // Page 8: 327 zoom frames, fading from frame 177 and black from frame 276;
  // then the part's closing fade.
  runs.insert(runs.end(), {{"P1", 176}, {".1", 99}, {"B1", 52}, {"B0", 63}});
  return runs;
}

TEST(TextPages, ZoomPauseAndMeltFramesOfEveryPage) {
  for (int16_t level : {0, 4}) {
    PartRig rig(level);
    EXPECT_EQ(run_and_label(rig), expected_runs()) << "level " << level;
  }
}

TEST(TextPages, NoWaitAtLevelFive) {
  PartRig rig(5);
  EXPECT_EQ(run_text_pages(*rig.demo), PartOutcome::finished);
  EXPECT_EQ(rig.host.retraces, 0);
}

TEST(TextPages, PageGreysAndTheMeterAtLevelOne) {
  PartRig rig(1);
  std::vector<int> greys;
  bool black_while_waiting = true;
  rig.host.on_retrace = [&](int retrace) {
    if (retrace == 191)
      for (int i = 1; i <= 17; ++i) greys.push_back(rig.colour(i)[0]);
    if (retrace > 190 && rig.colour(0) != std::array<int, 3>{0, 0, 0}) black_while_waiting = false;
  };
  EXPECT_EQ(run_text_pages(*rig.demo), PartOutcome::finished);
  EXPECT_EQ(greys, (std::vector<int>{1, 5, 9, 14, 18, 22, 26, 30, 35, 39, 43, 47, 51, 56, 60, 0, 0}));
  EXPECT_TRUE(black_while_waiting);
  EXPECT_EQ(rig.host.retraces, 5809);
}

// Keys typed during a chosen wait are seen by the next poll of the part.
TEST(TextPages, EscapeQuitsAtOnceSpaceFadesOutOtherKeysAreIgnored) {
  constexpr int kOpening = 63 + 127;
  constexpr int kZoomFrame50 = kOpening + 49;             // typed in frame 49, seen in frame 50 of page 1
  constexpr int kMeltFrame10 = kOpening + 211 + 280 + 9;  // seen in melt frame 10 of page 1
  struct Case {
    int typed_at;
    const char* key;
    PartOutcome outcome;
    int retraces;
  };
  const Case cases[] = {
      {kZoomFrame50, "\x1b", PartOutcome::quit, kZoomFrame50},
      {kZoomFrame50, " ", PartOutcome::finished, kZoomFrame50 + 63},
      {kMeltFrame10, "\x1b", PartOutcome::quit, kMeltFrame10},
      {kMeltFrame10, " ", PartOutcome::finished, kMeltFrame10 + 63},
      {kZoomFrame50, "a", PartOutcome::finished, 5809},
  };
  for (const Case& c : cases) {
    PartRig rig(0);
    rig.host.on_retrace = [&](int retrace) {
      if (retrace == c.typed_at) rig.host.type({c.key});
    };
    EXPECT_EQ(run_text_pages(*rig.demo), c.outcome) << int(c.key[0]) << " at " << c.typed_at;
    EXPECT_EQ(rig.host.retraces, c.retraces) << int(c.key[0]) << " at " << c.typed_at;
    if (c.outcome == PartOutcome::finished) {
      EXPECT_EQ(rig.colour(0), (std::array<int, 3>{0, 0, 0}));
    }
  }
}

// The part's maps: column b + 160 and buffer row b + 24 for the map values it fills.
void fill_zoom_maps(Demo& demo) {
  for (int b = -160; b <= 159; ++b) demo.scratch_b[b] = static_cast<int16_t>(b + 160);
  for (int b = -24; b <= 24; ++b) demo.scratch_c[b] = static_cast<int16_t>(320 * b + 7680);
  for (int n = 0; n <= 32000; ++n) demo.work_buffer[n] = static_cast<int16_t>(n % 251 + 256);
}

uint8_t buffer_byte(const Demo& demo, int index) { return static_cast<uint8_t>(demo.work_buffer[index]); }

TEST(DrawZoomedText, NaturalSizeShowsBufferRowsZeroToFortyEight) {
  PartRig rig;
  Demo& demo = *rig.demo;
  fill_zoom_maps(demo);
  rig.fill_screen(0xEE);
  draw_zoomed_text(demo, 1.0f);
  for (int y = 0; y <= 198; ++y) {
    // Rows 75..123 show buffer rows 0..48; further out the row map holds 0: buffer row 0.
    const int buffer_row = y >= 75 && y <= 123 ? y - 75 : 0;
    for (int x = 0; x < 320; x += 7)
      ASSERT_EQ(rig.pixel(x, y), buffer_byte(demo, buffer_row * 320 + x)) << x << "," << y;
  }
  for (int x = 0; x < 320; ++x) EXPECT_EQ(rig.pixel(x, 199), 0xEE) << "row 199 is never written";
}

TEST(DrawZoomedText, MapValuesBeyondTheTablesShowColumnZero) {
  PartRig rig;
  Demo& demo = *rig.demo;
  fill_zoom_maps(demo);
  draw_zoomed_text(demo, 0.1f);
  // Row 100 is v = 1, buffer row 10 + 24. Column 160 is the centre; column 180
  // maps to 200 (a map entry holding 0); column 319 maps to 1590, beyond the table.
  const int row_start = 320 * 10 + 7680;
  EXPECT_EQ(demo.scratch_a[159], 1590);
  EXPECT_EQ(rig.pixel(160, 100), buffer_byte(demo, row_start + 160));
  EXPECT_EQ(rig.pixel(180, 100), buffer_byte(demo, row_start));
  EXPECT_EQ(rig.pixel(319, 100), buffer_byte(demo, row_start));
  EXPECT_EQ(rig.pixel(0, 100), buffer_byte(demo, row_start));
  // Row 0 is v = -99: -990, beyond the row map: buffer row 0.
  EXPECT_EQ(rig.pixel(160, 0), buffer_byte(demo, 160));
}

// A single pixel of colour 16 at (100, 100): the band copy makes it 256 in
// work_buffer, and the first melt frame halves it into every pixel to its right.
TEST(SmearTextBand, PauseEraseAndFirstMeltFrame) {
  PartRig rig(0);
  Demo& demo = *rig.demo;
  for (int i = 0; i <= 512; ++i) demo.decay_table[i] = static_cast<int16_t>(i / 2);
  rig.pc.plot_pixel(100, 100, 16);
  rig.pc.plot_pixel(10, 60, 3);   // outside the band: erased
  rig.pc.plot_pixel(10, 130, 3);  // likewise
  std::vector<uint8_t> after_first_melt;
  std::array<int, 3> palette_during_pause{};
  rig.host.on_retrace = [&](int retrace) {
    if (retrace == 280) palette_during_pause = rig.colour(255);
    if (retrace == 281) {
      after_first_melt.assign(rig.pc.frame_buffer(), rig.pc.frame_buffer() + 64000);
      rig.host.type({" "});
    }
  };
  EXPECT_EQ(smear_text_band(demo), ShowKey::space);
  EXPECT_EQ(rig.host.retraces, 281);
  EXPECT_EQ(palette_during_pause, (std::array<int, 3>{0, 0, 0})) << "the grey palette is set after the pause";
  EXPECT_EQ(rig.colour(255), (std::array<int, 3>{63, 63, 63}));
  EXPECT_EQ(rig.colour(16), (std::array<int, 3>{4, 4, 4}));
  EXPECT_EQ(rig.colour(15), (std::array<int, 3>{3, 3, 3}));
  ASSERT_EQ(after_first_melt.size(), 64000u);
  const std::vector<int> expected = {0, 128, 64, 32, 16, 8, 4, 2, 1, 0};
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(after_first_melt[100 * 320 + 98 + k], expected[k]) << "column " << 98 + k;
  EXPECT_EQ(after_first_melt[60 * 320 + 10], 0);
  EXPECT_EQ(after_first_melt[130 * 320 + 10], 0);
}

TEST(SmearTextBand, RunsTwoHundredFiftySixMeltFramesOrStopsOnEscape) {
  for (bool escape : {false, true}) {
    PartRig rig(0);
    for (int i = 0; i <= 512; ++i) rig.demo->decay_table[i] = static_cast<int16_t>(i / 2);
    rig.host.on_retrace = [&](int retrace) {
      if (escape && retrace == 300) rig.host.type({"\x1b"});
    };
    EXPECT_EQ(smear_text_band(*rig.demo), escape ? ShowKey::escape : ShowKey::none);
    EXPECT_EQ(rig.host.retraces, escape ? 300 : 280 + 256);
  }
}

}  // namespace
}  // namespace vrk

// --- in the show, replayed headless -----------------------------------------

namespace vrk {
namespace {

std::string page_palette_crc() {
  std::array<uint8_t, 768> dac{};
  const int greys[] = {1, 5, 9, 14, 18, 22, 26, 30, 35, 39, 43, 47, 51, 56, 60, 0};
  for (int i = 1; i <= 16; ++i)
    dac[static_cast<size_t>(i * 3)] = dac[static_cast<size_t>(i * 3 + 1)] = dac[static_cast<size_t>(i * 3 + 2)] =
        static_cast<uint8_t>(greys[i - 1]);
  return testing::palette_crc(dac.data());
}

std::string melt_palette_crc() {
  std::array<uint8_t, 768> dac{};
  for (size_t j = 0; j < 256; ++j) dac[j * 3] = dac[j * 3 + 1] = dac[j * 3 + 2] = static_cast<uint8_t>(j / 4);
  return testing::palette_crc(dac.data());
}

std::string panel_palette_crc() {
  PartRig rig;
  set_plasma_palette(rig.pc, 1);
  return testing::palette_crc(rig.pc.dac());
}

// The stretches before the rising plasma panel: the feedback effect later
// shows the melt's grey ramp too.
std::vector<testing::PaletteStretch> before_the_plasma(std::vector<testing::PaletteStretch> stretches) {
  const std::string panel = panel_palette_crc();
  const auto plasma = std::find_if(stretches.begin(), stretches.end(),
                                   [&](const testing::PaletteStretch& s) { return s.palette == panel; });
  stretches.erase(plasma, stretches.end());
  return stretches;
}

TEST(TextPagesShow, EightPagesOpenTheMainShow) {
  const auto stretches = before_the_plasma(testing::palette_stretches(testing::run_show(0).trace));
  // Pages 1..7: 211 zoom frames and the 280-retrace pause, then 256 melt frames;
  // page 8 until its fade starts in frame 177.
  EXPECT_EQ(testing::stretch_lengths(stretches, page_palette_crc()),
            (std::vector<int>{491, 491, 491, 491, 491, 491, 491, 176}));
  EXPECT_EQ(testing::stretch_lengths(stretches, melt_palette_crc()), (std::vector<int>(7, 256)));
}

TEST(TextPagesShow, SpaceInTheFirstPageSkipsToThePlasma) {
  const long frame_1 =
      testing::first_tick_of(testing::palette_stretches(testing::run_show(0).trace), page_palette_crc());
  ASSERT_GT(frame_1, 0);
  const auto all =
      testing::palette_stretches(testing::run_show(0, "@" + std::to_string(frame_1 + 48) + " {space}").trace);
  const auto stretches = before_the_plasma(all);
  EXPECT_EQ(testing::stretch_lengths(stretches, page_palette_crc()), std::vector<int>{49});
  EXPECT_TRUE(testing::stretch_lengths(stretches, melt_palette_crc()).empty());
  // The rising panel follows after the fade.
  EXPECT_EQ(testing::first_tick_of(all, panel_palette_crc()), frame_1 + 49 + 63);
}

}  // namespace
}  // namespace vrk
