#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "show/frame_hook.hpp"
#include "show/headless_runs.hpp"

namespace vrk {
namespace {

using testing::PartRig;

// A palette and a 160x200 image of our own, so the picture and the fades have
// something to show whatever the data files hold.
int palette_component(int entry, int component) {
  switch (component) {
    case 0:
      return entry & 63;
    case 1:
      return (entry * 2) & 63;
    default:
      return 63 - (entry & 63);
  }
}
int texel(int column, int row) { return (column * 7 + row * 13) % 255 + 1; }  // never 0

class RotozoomerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new std::string(testing::make_temporary_directory());
    std::ofstream palette(*directory_ + "/nocturna.pal", std::ios::binary);
    for (int e = 0; e < 256; ++e)
      for (int c = 0; c < 3; ++c) palette.put(static_cast<char>(palette_component(e, c)));
    std::ofstream image(*directory_ + "/nocturna.spr", std::ios::binary);
    image.put(static_cast<char>(160));
    image.put(static_cast<char>(200));
    for (int y = 1; y <= 200; ++y)
      for (int x = 1; x <= 160; ++x) image.put(static_cast<char>(texel(x, y)));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*directory_);
    delete directory_;
  }
  static PartRig* make_rig(int16_t level) { return new PartRig(level, *directory_); }
  static std::string* directory_;
};
std::string* RotozoomerTest::directory_ = nullptr;

constexpr int kFrames = 800;
constexpr int kClosing = 63 + 64;  // the fade to black and the flash on entry 0

TEST_F(RotozoomerTest, TablesAfterTheSetUp) {
  std::unique_ptr<PartRig> rig(make_rig(0));
  rig->host.type({"\x1b"});
  EXPECT_EQ(run_rotozoomer(*rig->demo), PartOutcome::quit);
  EXPECT_EQ(rig->host.retraces, 0);
  const Demo& demo = *rig->demo;
  struct Case {
    const ScratchTable& table;
    const char* name;
    int index, value;
  };
  const Case cases[] = {
      {demo.scratch_a, "carry", -1024, -2}, {demo.scratch_a, "carry", -513, -1},
      {demo.scratch_a, "carry", -512, -1},  {demo.scratch_a, "carry", -511, 0},
      {demo.scratch_a, "carry", 511, 0},    {demo.scratch_a, "carry", 512, 1},
      {demo.scratch_a, "carry", 1024, 2},   {demo.scratch_b, "column", -1024, 96},
      {demo.scratch_b, "column", -320, 0},  {demo.scratch_b, "column", -161, 159},
      {demo.scratch_b, "column", -160, 0},  {demo.scratch_b, "column", -1, 159},
      {demo.scratch_b, "column", 0, 0},     {demo.scratch_b, "column", 1, 1},
      {demo.scratch_b, "column", 160, 160}, {demo.scratch_b, "column", 161, 1},
      {demo.scratch_b, "column", 1024, 64}, {demo.scratch_c, "row", -400, 0},
      {demo.scratch_c, "row", -201, 199},   {demo.scratch_c, "row", -1, 199},
      {demo.scratch_c, "row", 0, 0},        {demo.scratch_c, "row", 200, 200},
      {demo.scratch_c, "row", 201, 1},      {demo.scratch_c, "row", 1024, 24},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table[c.index], c.value) << c.name << "[" << c.index << "]";
  EXPECT_EQ(demo.sprite_image(0, 50), 0);
  EXPECT_EQ(demo.sprite_image(160, 200), texel(160, 200));
}

TEST_F(RotozoomerTest, FrameWaitsGoFromLevelTwoOn) {
  const int expected[] = {kFrames + kClosing, kFrames + kClosing, kClosing, kClosing, kClosing, 0};
  for (int16_t level = 0; level <= 5; ++level) {
    std::unique_ptr<PartRig> rig(make_rig(level));
    EXPECT_EQ(run_rotozoomer(*rig->demo), PartOutcome::finished);
    EXPECT_EQ(rig->host.retraces, expected[level]) << "level " << level;
  }
}

// At level 1 colour 0 is black during each wait, red while the frame is drawn
// and black again after it: three writes a frame, and the black before the
// closing fade.
TEST_F(RotozoomerTest, MeterAtLevelOne) {
  std::unique_ptr<PartRig> plain(make_rig(0));
  run_rotozoomer(*plain->demo);
  std::unique_ptr<PartRig> metered(make_rig(1));
  bool black_while_waiting = true;
  metered->host.on_retrace = [&](int retrace) {
    if (retrace <= kFrames && metered->colour(0) != std::array<int, 3>{0, 0, 0}) black_while_waiting = false;
  };
  run_rotozoomer(*metered->demo);
  EXPECT_TRUE(black_while_waiting);
  EXPECT_EQ(metered->host.colour0_writes - plain->host.colour0_writes, 3 * kFrames + 1);
}

// The frame waits before it draws, so the wait of frame k shows frame k - 1.
std::vector<uint8_t> picture_of_frame(PartRig& rig, int frame) {
  std::vector<uint8_t> picture;
  rig.host.on_retrace = [&](int retrace) {
    if (retrace == frame + 1) picture.assign(rig.pc.frame_buffer(), rig.pc.frame_buffer() + 64000);
  };
  run_rotozoomer(*rig.demo);
  return picture;
}

TEST_F(RotozoomerTest, FirstFrameIsDrawnWithZoom571) {
  std::unique_ptr<PartRig> run(make_rig(0));
  const std::vector<uint8_t> shown = picture_of_frame(*run, 1);
  ASSERT_EQ(shown.size(), 64000u);
  for (int zoom : {570, 571, 572}) {
    std::unique_ptr<PartRig> single(make_rig(5));
    single->host.type({"\x1b"});
    run_rotozoomer(*single->demo);  // the set-up only
    draw_rotozoom(*single->demo, 1, 35, static_cast<int16_t>(zoom), 320, 200);
    const std::vector<uint8_t> drawn(single->pc.frame_buffer(), single->pc.frame_buffer() + 64000);
    EXPECT_EQ(drawn == shown, zoom == 571) << "zoom " << zoom;
  }
}

// Frame 0 at zoom 128 is the image unturned at one texel per pixel. The +1 of
// the column tables comes back as a fraction of -512, whose carry is -1, so the
// pixel (x, y) shows texture column x - 48 and row y - 28, wrapped, with the
// blank column 0 and row 0 crossing the screen at x = 48 and y = 28.
TEST_F(RotozoomerTest, UnturnedFrameTilesTheImage) {
  std::unique_ptr<PartRig> rig(make_rig(5));
  rig->host.type({"\x1b"});
  run_rotozoomer(*rig->demo);
  rig->fill_screen(0xEE);
  draw_rotozoom(*rig->demo, 0, 35, 128, 320, 200);
  const auto wrap = [](int n, int period) {
    return n > 0 ? (n - 1) % period + 1 : n == 0 ? 0 : ((n % period) + period) % period;
  };
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int column = wrap(x - 48, 160);
      const int row = wrap(y - 28, 200);
      const int expected = column == 0 || row == 0 ? 0 : texel(column, row);
      ASSERT_EQ(rig->pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_NE(rig->pc.frame_buffer()[64000 + 5], 0xEE) << "row 200 lands in the hidden tail";
}

TEST_F(RotozoomerTest, FadesInFromBlackOutToWhiteThenFlashes) {
  std::unique_ptr<PartRig> rig(make_rig(0));
  std::vector<std::array<int, 3>> entry_40(kFrames + kClosing + 1);
  std::vector<int> flash;
  rig->host.on_retrace = [&](int retrace) {
    entry_40[static_cast<size_t>(retrace)] = rig->colour(40);
    if (retrace > kFrames + 63) flash.push_back(rig->colour(0)[0]);
  };
  run_rotozoomer(*rig->demo);
  const std::array<int, 3> saved = {40, 16, 23};
  const auto step_in = [&](int k) {
    std::array<int, 3> c{};
    for (size_t i = 0; i < 3; ++i) c[i] = static_cast<int>(std::nearbyint(saved[i] * k / 100.0));
    return c;
  };
  const auto step_white = [&](int k) {
    std::array<int, 3> c{};
    for (size_t i = 0; i < 3; ++i) c[i] = static_cast<int>(std::nearbyint(saved[i] + (63 - saved[i]) * k / 100.0));
    return c;
  };
  EXPECT_EQ(entry_40[1], step_in(1));
  EXPECT_EQ(entry_40[50], step_in(50));
  EXPECT_EQ(entry_40[100], saved);
  EXPECT_EQ(entry_40[701], saved) << "the fade to white is written after the frame is drawn";
  EXPECT_EQ(entry_40[702], step_white(1));
  EXPECT_EQ(entry_40[800], step_white(99));
  EXPECT_EQ(entry_40[kFrames + 63], (std::array<int, 3>{0, 0, 0}));
  std::vector<int> expected_flash;
  for (int k = 63; k >= 0; --k) expected_flash.push_back(k);
  EXPECT_EQ(flash, expected_flash);
}

TEST_F(RotozoomerTest, SpaceInFrameFiftyFadesOutFromHalfBright) {
  std::unique_ptr<PartRig> rig(make_rig(0));
  rig->host.on_retrace = [&](int retrace) {
    if (retrace == 50) rig->host.type({" "});  // during frame 50, seen by the next poll
  };
  EXPECT_EQ(run_rotozoomer(*rig->demo), PartOutcome::finished);
  EXPECT_EQ(rig->host.retraces, 50 + kClosing);
  const SavedPalette& saved = rig->demo->pacing.saved_palette;
  for (int e : {0, 40, 63, 200}) {
    EXPECT_EQ(saved.red[static_cast<size_t>(e)], std::nearbyint(palette_component(e, 0) * 0.5)) << e;
    EXPECT_EQ(saved.blue[static_cast<size_t>(e)], std::nearbyint(palette_component(e, 2) * 0.5)) << e;
  }
}

TEST_F(RotozoomerTest, EscapeQuitsWithoutFading) {
  std::unique_ptr<PartRig> rig(make_rig(0));
  rig->host.on_retrace = [&](int retrace) {
    if (retrace == 50) rig->host.type({"\x1b"});
  };
  EXPECT_EQ(run_rotozoomer(*rig->demo), PartOutcome::quit);
  EXPECT_EQ(rig->host.retraces, 50);
  EXPECT_EQ(rig->colour(40), (std::array<int, 3>{20, 8, 12})) << "the palette of frame 50 stays";
}

}  // namespace
}  // namespace vrk

// --- in the show, replayed headless -----------------------------------------

namespace vrk {
namespace {

// The palette of nocturna.pal as the DAC keeps it (the low 6 bits).
std::string nocturna_palette_crc() {
  std::ifstream file(std::string(vrk::testing::kDataDir) + "/nocturna.pal", std::ios::binary);
  std::array<uint8_t, 768> dac{};
  for (uint8_t& component : dac) component = static_cast<uint8_t>(file.get() & 63);
  return testing::palette_crc(dac.data());
}

// The full palette shows from frame 100 (the end of the fade-in) to frame 701
// (the fade to white starts after its drawing); from level 2 on no frame waits.
TEST(RotozoomerShow, SixHundredTwoWaitsOnTheFullPaletteAtLevelZeroNoneAtTwo) {
  for (int level : {0, 2}) {
    const auto stretches = testing::palette_stretches(testing::run_show(level).trace);
    EXPECT_EQ(testing::stretch_lengths(stretches, nocturna_palette_crc()),
              level < 2 ? std::vector<int>{602} : std::vector<int>{})
        << "level " << level;
  }
}

}  // namespace
}  // namespace vrk
