// The terminal host's parts that need no terminal: key bytes, the picture's
// place and scaling, text read back from the screen, and the frame bytes.
#include <gtest/gtest.h>

#include <random>

#include "common/text_glyphs.hpp"
#include "host/terminal_compose.hpp"
#include "host/terminal_encode.hpp"
#include "host/terminal_keys.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

using terminal::Cell;
using terminal::Clock;
using terminal::Grid;
using terminal::KeyDecoder;

KeyText extended(int code) { return KeyText{'\0', static_cast<char>(code)}; }

std::vector<KeyText> decode_all(const std::string& bytes) {
  KeyDecoder decoder;
  const auto start = Clock::now();
  decoder.feed(bytes, start);
  decoder.settle(start + terminal::kEscapeTimeout);
  const auto keys = decoder.take_keys();
  return {keys.begin(), keys.end()};
}

TEST(TerminalKeys, BytesAndSequencesBecomePcKeys) {
  const std::vector<std::pair<std::string, std::vector<KeyText>>> cases = {
      {"a 7", {"a", " ", "7"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\t", {"\t"}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {extended(72), extended(80), extended(77), extended(75)}},
      {"\x1bOA\x1bOD", {extended(72), extended(75)}},
      {"\x1b[1;5C", {extended(77)}},  // Ctrl+Right: the modifier is ignored
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {extended(71), extended(79), extended(71), extended(79)}},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", {extended(71), extended(71), extended(79), extended(79)}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {extended(73), extended(81), extended(82), extended(83)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {extended(59), extended(60), extended(61), extended(62)}},
      {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {extended(59), extended(63), extended(64), extended(68)}},
      {"\x1b[[A\x1b[[E", {extended(59), extended(63)}},  // the Linux console's F1 and F5
      {"\x1b[200~x", {"x"}},                             // an unknown sequence is dropped
      {"\xc3\xa9z", {"z"}},                              // no PC key for a UTF-8 letter
      {"\x1bx", {"\x1b", "x"}},
      {"\x1b\x1b", {"\x1b", "\x1b"}},
      {"\x1b", {"\x1b"}},
  };
  for (const auto& [bytes, keys] : cases) EXPECT_EQ(decode_all(bytes), keys) << ::testing::PrintToString(bytes);
}

TEST(TerminalKeys, LoneEscapeWaitsForItsTimeoutAndSplitSequencesJoin) {
  const auto t = Clock::now();
  KeyDecoder decoder;
  EXPECT_EQ(decoder.deadline(), Clock::time_point::max());
  decoder.feed("\x1b", t);
  EXPECT_EQ(decoder.deadline(), t + terminal::kEscapeTimeout);
  decoder.settle(t + terminal::kEscapeTimeout / 2);
  EXPECT_TRUE(decoder.take_keys().empty());
  decoder.settle(t + terminal::kEscapeTimeout);
  EXPECT_EQ(decoder.take_keys(), std::vector<KeyText>{"\x1b"});
  EXPECT_EQ(decoder.deadline(), Clock::time_point::max());

  // A sequence whose bytes arrive in two reads is still one key.
  decoder.feed("\x1b[", t);
  decoder.feed("6~", t + std::chrono::milliseconds(5));
  EXPECT_EQ(decoder.take_keys(), std::vector<KeyText>{extended(81)});
  EXPECT_FALSE(decoder.interrupted());
}

TEST(TerminalKeys, CtrlCInterruptsAfterTheKeysBeforeIt) {
  KeyDecoder decoder;
  decoder.feed("ab\x03", Clock::now());
  EXPECT_TRUE(decoder.interrupted());
  EXPECT_EQ(decoder.take_keys(), (std::vector<KeyText>{"a", "b"}));
}

TEST(TerminalLayout, PictureTakesTheLargestCentredFourByThreeArea) {
  struct Case {
    int columns, rows;
    double cell_aspect;
    int width, height, left, top_row;
  };
  const Case cases[] = {
      {160, 50, 2.0, 133, 100, 13, 0},                                // height-bound
      {80, 24, 2.0, 64, 48, 8, 0},     {40, 50, 2.0, 40, 30, 0, 17},  // width-bound: centred vertically
      {160, 50, 1.0, 67, 100, 46, 0},                                 // square cells make pixels half as tall
      {320, 100, 2.4, 320, 200, 0, 0},                                // cells of 5:12 show 320x200 one to one
      {1, 1, 2.0, 0, 0, 0, 0},                                        // no room
  };
  for (const Case& c : cases) {
    const auto area = terminal::fit_picture(c.columns, c.rows, c.cell_aspect);
    EXPECT_EQ(area.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(area.height, c.height) << c.columns << "x" << c.rows;
    EXPECT_EQ(area.left, c.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(area.top_row, c.top_row) << c.columns << "x" << c.rows;
  }
}

RgbImage image(int width, int height, std::vector<uint32_t> pixels) {
  return RgbImage{width, height, std::move(pixels)};
}

TEST(TerminalLayout, AreaAverageWeighsPartlyCoveredPixelsExactly) {
  RgbImage out;
  scale_area_average(image(2, 1, {0x000000, 0x0000FF}), 1, 1, out);
  EXPECT_EQ(out.pixels, std::vector<uint32_t>{0x000080});  // 127.5 rounds up
  // Three pixels into two: each output covers one and a half of them.
  scale_area_average(image(3, 1, {0x1E0000, 0x5A0000, 0x000000}), 2, 1, out);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x320000, 0x1E0000}));  // (2*30+90)/3, (90+2*0)/3
  scale_area_average(image(1, 3, {0x000010, 0x000040, 0x0000FF}), 1, 2, out);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x000020, 0x0000BF}));  // (32+64)/3, (64+510)/3 rounded
  // Enlarging repeats; a uniform picture stays uniform at any size.
  scale_area_average(image(1, 1, {0x123456}), 3, 2, out);
  EXPECT_EQ(out.pixels, std::vector<uint32_t>(6, 0x123456));
  scale_area_average(image(320, 200, std::vector<uint32_t>(64000, 0xFEDCBA)), 133, 100, out);
  EXPECT_EQ(out.pixels, std::vector<uint32_t>(13300, 0xFEDCBA));
}

// The text recovery relies on every printable character having its own glyph.
TEST(TerminalText, PrintableGlyphsAreDistinct) {
  for (int a = 32; a < 127; ++a)
    for (int b = a + 1; b < 127; ++b)
      EXPECT_FALSE(std::equal(&kGlyphs8x16[a * 16], &kGlyphs8x16[a * 16 + 16], &kGlyphs8x16[b * 16]))
          << "'" << char(a) << "' and '" << char(b) << "'";
}

std::string row_text(const Grid& grid, int row, int first, int count) {
  std::string text;
  for (int c = first; c < first + count; ++c) text.push_back(static_cast<char>(grid.at(row, c).glyph));
  return text;
}

TEST(TerminalText, PrintedVgaScreenReadsBackAsTextWithItsColours) {
  testing::TestMachine m;
  m.pc.set_screen_mode(ScreenMode::graphics_640x480);
  m.pc.print_line("Choose your Destiny! 0123 {x}");
  m.pc.set_text_colour(10);
  m.pc.print_line(std::string(81, '#'));  // wraps onto the next row
  Grid text;
  ASSERT_TRUE(terminal::read_screen_text(m.pc.screen(), text));
  EXPECT_EQ(text.columns, 80);
  EXPECT_EQ(text.rows, 30);
  EXPECT_EQ(row_text(text, 0, 0, 31), "Choose your Destiny! 0123 {x}  ");
  EXPECT_EQ(text.at(0, 0).ink, 0xFFFFFFu);
  EXPECT_EQ(text.at(0, 0).paper, 0x000000u);
  EXPECT_EQ(row_text(text, 2, 0, 2), "# ");
  EXPECT_EQ(text.at(1, 79).ink, 0x55FF55u);  // colour 10, light green

  // A pixel that no glyph explains makes it a picture.
  m.pc.plot_pixel(3, 3, 4);
  EXPECT_FALSE(terminal::read_screen_text(m.pc.screen(), text));
  m.pc.set_screen_mode(ScreenMode::graphics_320x200);
  EXPECT_FALSE(terminal::read_screen_text(m.pc.screen(), text));
}

TEST(TerminalText, TextModeCellsKeepTheirAttributeColours) {
  testing::TestMachine m;
  m.pc.set_screen_mode(ScreenMode::text_80x25);
  m.pc.set_text_colour(0x1E);  // yellow on blue
  m.pc.print_line("Hi");
  Grid text;
  ASSERT_TRUE(terminal::read_screen_text(m.pc.screen(), text));
  EXPECT_EQ(text.rows, 25);
  EXPECT_EQ(text.at(0, 0), (Cell{U'H', 0xFFFF55, 0x0000AA}));
  EXPECT_EQ(text.at(0, 2), (Cell{U' ', 0x000000, 0x000000}));
  EXPECT_EQ(terminal::pc_character(0xB0), U'\u2591');
  EXPECT_EQ(terminal::pc_character(0xDF), U'\u2580');
}

TEST(TerminalCompose, TextIsCentredAndPicturesBecomeHalfBlocks) {
  testing::TestMachine m;
  terminal::Composer composer;
  Grid grid;
  m.pc.set_screen_mode(ScreenMode::text_80x25);
  m.pc.print_line("Hi");
  composer.compose(m.pc.screen(), 160, 50, 2.0, grid);
  EXPECT_EQ(grid.at(12, 40).glyph, U'H');
  // Taller than the terminal: the blank rows at the bottom go first.
  composer.compose(m.pc.screen(), 80, 10, 2.0, grid);
  EXPECT_EQ(grid.at(0, 1).glyph, U'i');

  // Rows alternate between colours 4 and 1; scaled one to one each cell shows
  // a red pixel over a blue one.
  m.pc.set_screen_mode(ScreenMode::graphics_320x200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) m.pc.poke(y * 320 + x, y % 2 ? 1 : 4);
  composer.compose(m.pc.screen(), 320, 100, 2.4, grid);
  EXPECT_EQ(grid.at(0, 0), (Cell{terminal::kUpperHalfBlock, 0xAA0000, 0x0000AA}));
  EXPECT_EQ(grid.at(99, 319), grid.at(0, 0));
  // Halved, each pixel is the mean of both: one colour, so a plain space.
  composer.compose(m.pc.screen(), 200, 50, 2.4, grid);
  const auto area = terminal::fit_picture(200, 50, 2.4);
  EXPECT_EQ(grid.at(area.top_row, area.left), (Cell{U' ', 0x550055, 0x550055}));
  EXPECT_EQ(grid.at(0, 0).paper, 0u) << "outside the picture is black";
}

// A minimal terminal: cursor positioning (CUP, CUF), 24-bit colours and UTF-8
// characters, no autowrap. Enough to replay what the host writes.
void replay(const std::string& bytes, Grid& screen) {
  int row = 0, column = 0;
  uint32_t ink = 0, paper = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\x1b') {
      ASSERT_EQ(bytes[i + 1], '[');
      size_t end = i + 2;
      while (!std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
      std::vector<int> numbers;
      std::string parameters = bytes.substr(i + 2, end - i - 2);
      for (size_t p = 0; p <= parameters.size();) {
        const size_t semicolon = std::min(parameters.find(';', p), parameters.size());
        numbers.push_back(std::stoi("0" + parameters.substr(p, semicolon - p)));
        p = semicolon + 1;
      }
      if (bytes[end] == 'H') {
        row = numbers[0] - 1;
        column = numbers[1] - 1;
      } else if (bytes[end] == 'C') {
        column += numbers[0];
      } else if (bytes[end] == 'm') {
        for (size_t n = 0; n + 4 < numbers.size(); n += 5) {
          const uint32_t rgb = (numbers[n + 2] << 16) | (numbers[n + 3] << 8) | numbers[n + 4];
          (numbers[n] == 38 ? ink : paper) = rgb;
        }
      } else {
        FAIL() << "unexpected sequence " << bytes.substr(i, end - i + 1);
      }
      i = end + 1;
      continue;
    }
    char32_t c = static_cast<unsigned char>(bytes[i]);
    int length = 1;
    if (c >= 0xE0) {
      c = ((c & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      length = 3;
    } else if (c >= 0xC0) {
      c = ((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
      length = 2;
    }
    i += static_cast<size_t>(length);
    ASSERT_LT(row, screen.rows);
    ASSERT_LT(column, screen.columns);
    screen.at(row, column) = Cell{c, c == U' ' ? paper : ink, paper};
    column = std::min(column + 1, screen.columns - 1);
  }
}

TEST(TerminalOutput, ChangesReplayedOnTheOldPictureGiveTheNewOne) {
  std::mt19937 random(11);
  const char32_t glyphs[] = {U' ', terminal::kUpperHalfBlock, U'A', U'\u00E9'};
  const uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x123456};
  auto random_cell = [&] {
    const char32_t glyph = glyphs[random() % 4];
    const uint32_t paper = colours[random() % 4];
    return Cell{glyph, glyph == U' ' ? paper : colours[random() % 4], paper};
  };
  Grid shown, next, terminal_screen;
  shown.reset(23, 7);
  for (Cell& cell : shown.cells) cell = random_cell();
  // The terminal starts out showing something else entirely: a full redraw covers it.
  terminal_screen.reset(23, 7);
  std::string out;
  terminal::encode_changes(shown, shown, true, out);
  replay(out, terminal_screen);
  EXPECT_EQ(terminal_screen.cells, shown.cells);
  for (int frame = 0; frame < 50; ++frame) {
    next = shown;
    for (Cell& cell : next.cells)
      if (random() % 4 == 0) cell = random_cell();
    out.clear();
    terminal::encode_changes(shown, next, false, out);
    replay(out, terminal_screen);
    ASSERT_EQ(terminal_screen.cells, next.cells) << "frame " << frame;
    shown = next;
  }
}

TEST(TerminalOutput, OnlyChangedCellsAreWritten) {
  Grid shown, next;
  shown.reset(160, 50);
  next = shown;
  std::string out;
  terminal::encode_changes(shown, next, false, out);
  EXPECT_EQ(out, "");
  next.at(10, 20) = Cell{terminal::kUpperHalfBlock, 0xFF8000, 0x000001};
  next.at(10, 21) = next.at(10, 20);
  next.at(10, 25) = Cell{U' ', 0x000001, 0x000001};
  terminal::encode_changes(shown, next, false, out);
  EXPECT_EQ(out, "\x1b[11;21H\x1b[38;2;255;128;0;48;2;0;0;1m\xe2\x96\x80\xe2\x96\x80\x1b[3C ");
}

// Without 24-bit colour each colour becomes the nearest of the palette's cube
// and grey ramp, never one of the 16 colours every terminal sets its own way.
TEST(TerminalOutput, ColoursWithoutTwentyFourBitsAreTheNearestOfThe256) {
  const struct {
    uint32_t rgb;
    int index;
  } cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196},
      {0x00FF00, 46},  {0x0000FF, 21},  {0x808080, 244},  // grey 128 lies nearer the ramp's 128 than the cube's 135
      {0x5F87AF, 67},                                     // exactly a cube colour (95, 135, 175)
      {0x0C0C0C, 232},                                    // near black, nearer the ramp's 8 than the cube's 0
      {0xA8A8A8, 248},                                    // the VGA's light grey (42 of 63)
      {0xFC5454, 203},                                    // the VGA's light red (63, 21, 21)
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::palette256_index(c.rgb), c.index) << std::hex << c.rgb;
  // Every colour of the DAC finds a colour no farther than any other of the 240.
  for (uint32_t rgb : {0x123456u, 0xABCDEFu, 0x3C3C10u, 0x00FC80u}) {
    auto distance = [&](uint32_t other) {
      long sum = 0;
      for (int shift : {16, 8, 0}) {
        const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((other >> shift) & 0xFF);
        sum += d * d;
      }
      return sum;
    };
    const uint32_t dac = rgb & 0xFCFCFC;  // the 6 bits that count, as dac_to_8bit spreads them
    const uint32_t light = dac | (dac >> 6 & 0x030303);
    rgb = light;
    const long found = distance(terminal::palette256_rgb(terminal::palette256_index(light)));
    for (int index = 16; index < 256; ++index) EXPECT_LE(found, distance(terminal::palette256_rgb(index))) << index;
  }

  Grid shown, next;
  shown.reset(4, 1);
  next = shown;
  next.at(0, 0) = Cell{terminal::kUpperHalfBlock, 0xFF0000, 0x000000};
  terminal::reduce_to_palette256(next);
  std::string out;
  terminal::encode_changes(shown, next, false, out, terminal::Colours::palette256);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[38;5;196;48;5;16m\xe2\x96\x80");
}

// Where neither a display nor a terminal is (a CI job, a cron job), or a
// window is asked for where none can open, the run stops at once and says so
// instead of drawing into a pipe or into a window nobody sees.
TEST(TerminalChoice, WithoutDisplayOrTerminalTheRunStopsWithAClearMessage) {
  const struct {
    const char* environment;
    const char* arguments;
    const char* message;
  } cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY", "",
       "no display to open a window on and standard input and output are not a terminal; run with --headless"},
      {"-u WAYLAND_DISPLAY DISPLAY=:7913", "--window", "vrkdemo: cannot open a window: "},
      {"-u DISPLAY -u WAYLAND_DISPLAY", "--terminal", "cannot draw in the terminal: standard input and output"},
  };
  for (const auto& c : cases) {
    const std::string command = std::string("env ") + c.environment + " " + vrk::testing::kBinaryDir + "/vrkdemo " + c.arguments +
                                " < /dev/null 2>&1 > /dev/null; echo status=$?";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[1024];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
    EXPECT_NE(output.find(c.message), std::string::npos) << command << "\n" << output;
    EXPECT_NE(output.find("status=2"), std::string::npos) << command << "\n" << output;
  }
}

}  // namespace
}  // namespace vrk
