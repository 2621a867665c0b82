// The layered rotozoomer: wrap tables, band masks, the image's re-coding and
// palette, the fixed point of the rotation, the 500-frame loop, and Space and
// Escape ending the show alike.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "demo/demo.hpp"
#include "host/present.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

// A data directory holding only the scene's two files.
std::string scene_files(const std::vector<uint8_t>& palette, const std::vector<uint8_t>& sprite) {
  // Each file is written through a temporary ofstream that is destroyed, and so flushed and
  // closed, at the end of its statement, so both files are complete before the directory is handed
  // to the fixture as its data directory.
  const std::string directory = testing::make_temporary_directory();
  std::ofstream(directory + "/zandrel.pal", std::ios::binary)
      .write(reinterpret_cast<const char*>(palette.data()), static_cast<std::streamsize>(palette.size()));
  std::ofstream(directory + "/zandrel0.spr", std::ios::binary)
      .write(reinterpret_cast<const char*>(sprite.data()), static_cast<std::streamsize>(sprite.size()));
  return directory;
}

// Palette file entry i: (i mod 64, 1, 2), except the entries named in the tests.
std::vector<uint8_t> test_palette() {
  // 768 bytes are 256 entries of red, green, blue; the pattern gives green 1 and blue 2
  // everywhere, so an entry copied from the file is easy to recognise.
  std::vector<uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i % 64);
    palette[static_cast<size_t>(3 * i + 1)] = 1;
    palette[static_cast<size_t>(3 * i + 2)] = 2;
  }
  // Entries 2, 191 and 255 get greens of 20, 8 and 5, which the pattern never produces, so a DAC
  // entry showing one of them can be traced to exactly one file entry.
  for (auto [entry, red, green, blue] : {std::array{2, 10, 20, 30}, std::array{191, 7, 8, 9}, std::array{255, 4, 5, 6}})
    for (int c = 0; c < 3; ++c)
      palette[static_cast<size_t>(3 * entry + c)] =
          static_cast<uint8_t>((std::array{red, green, blue})[static_cast<size_t>(c)]);
  return palette;
}

// machine is declared before demo and roto, and members are initialised in declaration order, so
// machine.pc already exists when the Demo is built from it.
struct RotozoomerFixture {
  explicit RotozoomerFixture(const std::string& data_directory = vrk::testing::kDataDir, int16_t level = 0)
      : machine(data_directory) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    demo->pacing.vsync_level = level;
  }
  std::array<int, 3> entry(int i) const {
    int r, g, b;
    machine.pc.read_dac_entry(i, r, g, b);
    return {r, g, b};
  }
  testing::TestMachine machine;
  std::unique_ptr<Demo> demo = std::make_unique<Demo>(machine.pc);
  std::unique_ptr<LayeredRotozoomerTables> roto = std::make_unique<LayeredRotozoomerTables>();
};

// scratch_b and scratch_c wrap image coordinates: columns into 80 and rows into 100, as the worked
// cases below show.
TEST(LayeredRotozoomerSetUp, WrapTablesAndBandMasks) {
  RotozoomerFixture f;
  prepare_layered_rotozoomer(*f.demo, *f.roto);
  const Demo& d = *f.demo;
  EXPECT_EQ(d.scratch_b[-1], 79);
  EXPECT_EQ(d.scratch_b[0], 0);
  EXPECT_EQ(d.scratch_b[80], 80);
  EXPECT_EQ(d.scratch_b[81], 1);
  EXPECT_EQ(d.scratch_c[-100], 0);
  EXPECT_EQ(d.scratch_c[100], 100);
  // Up to 0 the remainder 0..79; above 0 the range 1..80 (and 1..100 for rows).
  for (int n = -1024; n <= 1024; ++n) {
    // For example n = -1 gives ((-1 % 80) + 80) % 80 = 79, n = 80 gives 79 % 80 + 1 = 80, and n =
    // 81 gives 80 % 80 + 1 = 1, matching the spot checks above.
    const int column = n <= 0 ? ((n % 80) + 80) % 80 : (n - 1) % 80 + 1;
    const int row = n <= 0 ? ((n % 100) + 100) % 100 : (n - 1) % 100 + 1;
    ASSERT_EQ(d.scratch_b[n], column) << n;
    ASSERT_EQ(d.scratch_c[n], row) << n;
  }

  // Each band mask keeps the index's byte value only inside its own range and gives 0 elsewhere;
  // for example i = -130 reduces to 126, which only band_middle keeps.
  const LayeredRotozoomerTables& t = *f.roto;
  EXPECT_EQ(t.band_front[48], 48);
  EXPECT_EQ(t.band_front[-1], 0);
  EXPECT_EQ(t.band_middle[-130], 126);
  EXPECT_EQ(t.band_back[-1], 255);
  EXPECT_EQ(t.band_back[0], 0);
  for (int i = -1000; i <= 1000; ++i) {
    const int v = ((i % 256) + 256) % 256;
    ASSERT_EQ(t.band_front[i], v <= 63 ? v : 0) << i;
    ASSERT_EQ(t.band_middle[i], v >= 64 && v <= 127 ? v : 0) << i;
    ASSERT_EQ(t.band_back[i], v >= 192 ? v : 0) << i;
  }
  EXPECT_EQ(t.sine_16[0], 0);
  EXPECT_EQ(t.sine_48[55], 48);  // sin(55 / 35) is just below 1
  EXPECT_EQ(t.sine_32[-24], -32);
  // phase_1 and run_frame give the frame loop's starting state; phase_3 is checked again after 500
  // frames.
  EXPECT_EQ(t.phase_1, -800);
  EXPECT_EQ(t.run_frame, 0);
}

// File pixels 0 and 1 and everything outside the file become transparent; a
// pixel p >= 2 becomes 127 + p, and entries 127 + i show the file's colour i.
TEST(LayeredRotozoomerSetUp, ImageRecodingAndPalette) {
  // Sprite bytes 3, 2 give a 3 by 2 image with rows (0, 1, 2) and (63, 64, 200); the image is
  // still 80 by 100, so every point past the file's pixels must read 0.
  RotozoomerFixture f(scene_files(test_palette(), {3, 2, 0, 1, 2, 63, 64, 200}));
  prepare_layered_rotozoomer(*f.demo, *f.roto);
  const SpriteImage& image = f.demo->sprite_image;
  ASSERT_EQ(image.last_column(), 80);
  ASSERT_EQ(image.last_row(), 100);
  for (int y = 0; y <= 100; ++y)
    for (int x = 0; x <= 80; ++x) {
      int expected = 0;
      // File pixel 2 at (3, 1) becomes 127 + 2 = 129, while the 0 and 1 beside it stay
      // transparent.
      if (y == 1 && x == 3) expected = 129;
      // Row 2 gives 127 + 63 = 190, 127 + 64 = 191 and 127 + 200 = 327; 327 is past 255, so the
      // image holds values wider than a byte.
      if (y == 2 && x >= 1 && x <= 3) expected = std::array{190, 191, 327}[static_cast<size_t>(x - 1)];
      ASSERT_EQ(image(x, y), expected) << x << "," << y;
    }

  using C = std::array<int, 3>;
  // Entries 128..191 show file colours 1..64 (for example 129 shows entry 2's 10, 20, 30 and 191
  // shows entry 64's 7, 8, 9), 255 keeps the file's own entry 255, and the other entries are spot
  // checks of the set-up's own colours, several of them adjacent pairs that share a colour.
  const std::vector<std::pair<int, C>> palette = {
      {0, C{0, 0, 0}},     {31, C{62, 31, 0}}, {32, C{62, 31, 0}},  {63, C{0, 0, 0}},    {64, C{0, 0, 0}},
      {95, C{0, 31, 62}},  {96, C{0, 31, 62}}, {127, C{0, 0, 0}},   {128, C{1, 1, 2}},   {129, C{10, 20, 30}},
      {190, C{63, 1, 2}},  {191, C{7, 8, 9}},  {192, C{0, 0, 0}},   {196, C{60, 0, 0}},  {197, C{60, 0, 0}},
      {201, C{0, 0, 0}},   {202, C{10, 1, 2}}, {220, C{0, 60, 0}},  {221, C{0, 60, 0}},  {236, C{60, 28, 0}},
      {237, C{60, 28, 0}}, {242, C{50, 1, 2}}, {248, C{60, 0, 60}}, {249, C{60, 0, 60}}, {255, C{4, 5, 6}},
  };
  for (const auto& [entry, colour] : palette) EXPECT_EQ(f.entry(entry), colour) << "entry " << entry;
  // The saved copy keeps file entry 2's red as a float, not the colour that DAC entry 2 ends up
  // showing.
  EXPECT_EQ(f.demo->pacing.saved_palette.red[2], 10.0f) << "saved before the ramps";
}

// Screen point (63, 63) always samples image point (40, 50): where neither
// plasma in front covers it, it shows that point's colour and no other.
TEST(LayeredRotozoomerFrames, ZoomNeverZeroAndScreenPoint63x63SamplesImagePoint40x50) {
  // An 80 by 100 image of pixel 2, recoded to 129, with the single point (40, 50) set to 3,
  // recoded to 130, so a screen value of 130 can only come from that point.
  std::vector<uint8_t> sprite = {80, 100};
  for (int y = 1; y <= 100; ++y)
    for (int x = 1; x <= 80; ++x) sprite.push_back(x == 40 && y == 50 ? 3 : 2);
  RotozoomerFixture f(scene_files(test_palette(), sprite));
  prepare_layered_rotozoomer(*f.demo, *f.roto);
  int image_frames = 0;
  int smallest = 1000, largest = 0;
  for (int frame = 1; frame <= 500; ++frame) {
    draw_layered_rotozoomer_frame(*f.demo, *f.roto);
    ASSERT_NE(f.roto->roto_zoom, 0);
    smallest = std::min<int>(smallest, f.roto->roto_zoom);
    largest = std::max<int>(largest, f.roto->roto_zoom);
    const int shown = f.machine.pc.frame_buffer()[320 * 63 + 63];
    // Values above 127 come from the image, and lower values come from the plasma bands, so every
    // image sample seen here must be 130.
    if (shown > 127) {
      ASSERT_EQ(shown, 130) << "frame " << frame;
      ++image_frames;
    }
  }
  // Over 500 frames the zoom stays between 34 and 546 and never reaches 0.
  EXPECT_EQ(smallest, 34);
  EXPECT_EQ(largest, 546);
  EXPECT_GT(image_frames, 50);
  EXPECT_EQ(f.roto->run_frame, 500);
  // phase_3 starts at -800 and ends 1500 higher after 500 frames, so it advances by 3 each frame.
  EXPECT_EQ(f.roto->phase_3, -800 + 1500);
}

// Levels 0 and 1 wait once per frame and level 2 not at all; Space ends the part with quit, like
// Escape, and no case waits for a fade.
TEST(LayeredRotozoomerRun, FiveHundredFramesAndNoFadeOnAnyEnd) {
  struct Case {
    int16_t level;
    KeyText key;
    PartOutcome outcome;
    int retraces;
  };
  for (const Case& c : {Case{0, "", PartOutcome::finished, 500}, Case{1, "", PartOutcome::finished, 500},
                        Case{2, "", PartOutcome::finished, 0}, Case{0, " ", PartOutcome::quit, 0},
                        Case{0, "\x1b", PartOutcome::quit, 0}}) {
    RotozoomerFixture f(vrk::testing::kDataDir, c.level);
    if (!c.key.empty()) f.machine.host.type({c.key});
    // The seed is read before the run, so an unchanged seed after it shows that the run drew no
    // random numbers.
    const uint32_t seed = f.machine.pc.random_seed();
    EXPECT_EQ(run_layered_rotozoomer(*f.demo), c.outcome) << "level " << c.level << " key '" << c.key << "'";
    EXPECT_EQ(f.machine.host.retraces, c.retraces) << "level " << c.level << " key '" << c.key << "'";
    EXPECT_EQ(f.machine.pc.random_seed(), seed) << "draws nothing";
    // Entry 1 still holds the set-up's ramp colour 2, 1, 0 after every ending, which would not be
    // true if a fade had run.
    EXPECT_EQ(f.entry(1), (std::array{2, 1, 0})) << "the ramps stay: no fade";
  }
}

// The scene's palette is on screen for its 500 frames; then the end screen's
// fade. Space in the scene gives exactly the run that Escape gives.
TEST(LayeredRotozoomerInTheShow, FiveHundredFramesThenTheEndScreenAndSpaceActsAsEscape) {
  RotozoomerFixture palette_only;
  prepare_layered_rotozoomer(*palette_only.demo, *palette_only.roto);
  // The CRC of the palette that the set-up alone produces is the key for finding the scene's lines
  // in the trace.
  const std::string scene_palette = testing::hex8(palette_crc(palette_only.machine.pc.screen()));

  const auto full = testing::run_headless("vrkdemo", {"--keys", "{enter} 0{enter} @100000 0{enter}"});
  ASSERT_EQ(full.status, 0) << full.errors;
  size_t first = 0;
  while (first < full.trace.size() && testing::trace_palette(full.trace[first]) != scene_palette) ++first;
  // The trace ends exactly 500 + 63 lines after the scene's first line: one line per scene frame,
  // then the 63 waits of the end screen's fade.
  ASSERT_EQ(full.trace.size(), first + 500 + 63);
  for (size_t i = first; i < first + 500; ++i) ASSERT_EQ(testing::trace_palette(full.trace[i]), scene_palette) << i;
  EXPECT_EQ(testing::trace_palette(full.trace.back()), "f5a0f415") << "faded to black";

  // The key is pressed 50 ticks into the scene, while its frames are still running.
  const long press = testing::trace_tick(full.trace[first]) + 50;
  std::vector<std::string> traces[2];
  int k = 0;
  for (const char* key : {"{space}", "{esc}"}) {
    const auto run = testing::run_headless(
        "vrkdemo", {"--keys", "{enter} 0{enter} @" + std::to_string(press) + " " + key + " @100000 0{enter}"});
    ASSERT_EQ(run.status, 0) << run.errors;
    traces[k++] = run.trace;
  }
  // Ending the scene early leaves out more than 400 of its 500 frame waits.
  EXPECT_LT(traces[0].size(), full.trace.size() - 400);
  EXPECT_EQ(traces[0], traces[1]);
}

}  // namespace
}  // namespace vrk
