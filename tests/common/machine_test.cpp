/*
 * Tests of the emulated machine, each on a fresh `testing::TestMachine` whose `host` supplies
 * typed keys, the clock and counters, and whose `pc` is the `Machine` under test. Keys queued with
 * `host.type` are read back through `poll_key` or consumed by `input_integer`. Screen tests set a
 * mode, then read back pixels, DAC entries or text cells. Data-file tests build the machine on
 * `MemoryDataFiles` or `DirectoryDataFiles` and check the stderr message printed when a file is
 * missing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.hpp"

namespace vrk {
namespace {

// An extended key comes back as a two-byte text: a NUL, then the code 72. Once the queue is empty,
// `poll_key` returns the empty string.
TEST(Keyboard, PollGivesOrdinaryAndExtendedKeyTexts) {
  testing::TestMachine machine;
  machine.host.type({"\x1b", KeyText{'\0', 72}, "a"});
  EXPECT_EQ(machine.pc.poll_key(), "\x1b");
  const KeyText cursor = machine.pc.poll_key();
  ASSERT_EQ(cursor.size(), 2u);
  EXPECT_EQ(cursor[0], '\0');
  EXPECT_EQ(cursor[1], 72);
  EXPECT_EQ(machine.pc.poll_key(), "a");
  EXPECT_EQ(machine.pc.poll_key(), "");
}

// Of 20 pushes, only the first 15 are kept, so the later keys are the ones lost and the oldest,
// 'a', still pops first.
TEST(Keyboard, BufferHoldsFifteenKeysAndLosesTheRest) {
  KeyQueue queue;
  for (int i = 0; i < 20; ++i) queue.push(std::string(1, static_cast<char>('a' + i)));
  EXPECT_EQ(queue.size(), 15u);
  EXPECT_EQ(*queue.pop(), "a");
}

// Setting the same mode a second time resets everything to the mode table. The poked byte goes
// back to 0, the max scan line to 1, and DAC entry 3 to 0,42,42.
TEST(Screen, ModesStartAsTheModeTableSays) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  pc.poke(100, 7);
  pc.set_dac_entry(3, 1, 2, 3);
  pc.set_max_scan_line(3);
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  EXPECT_EQ(pc.frame_buffer()[100], 0);
  EXPECT_EQ(pc.max_scan_line(), 1);
  int r, g, b;
  pc.read_dac_entry(3, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{0, 42, 42}));
}

// A few entries of the VGA default table: the standard colours, the grey ramp
// and one entry of each of the nine hue rings.
TEST(Screen, DefaultPaletteIsTheVgaTable) {
  // The table is flat r,g,b triples, so entry i starts at index i*3.
  const auto& dac = default_vga_palette();
  auto entry = [&](int i) { return std::array<int, 3>{dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]}; };
  const std::vector<std::pair<int, std::array<int, 3>>> cases = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},  {8, {21, 21, 21}},
      {14, {63, 63, 21}},  {15, {63, 63, 63}},  {16, {0, 0, 0}},    {23, {24, 24, 24}}, {31, {63, 63, 63}},
      {32, {0, 0, 63}},    {36, {63, 0, 63}},   {40, {63, 0, 0}},   {44, {63, 63, 0}},  {48, {0, 63, 0}},
      {52, {0, 63, 63}},   {55, {0, 16, 63}},   {56, {31, 31, 63}}, {80, {45, 45, 63}}, {104, {0, 0, 28}},
      {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}},  {200, {8, 8, 16}},  {224, {11, 11, 16}},
      {247, {11, 12, 16}}, {248, {0, 0, 0}},    {255, {0, 0, 0}},
  };
  for (const auto& [index, colour] : cases) EXPECT_EQ(entry(index), colour) << "entry " << index;
}

TEST(Screen, DacKeepsTheLowSixBitsOfEachComponent) {
  testing::TestMachine machine;
  // Only the low six bits are kept: 4*48-252 is -60, which is 4 modulo 64; 64 becomes 0; 255
  // becomes 63.
  machine.pc.set_dac_entry(48, 4 * 48 - 252, 64, 255);
  int r, g, b;
  machine.pc.read_dac_entry(48, r, g, b);
  EXPECT_EQ(r, 4);  // -60 wraps to 4
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 63);
}

// The mode-13 picture uses 64000 bytes, but offsets up to 65535 still store their low byte (300
// becomes 44). The out-of-range pokes at 65536 and -1 come before the reads, so the two stored
// values must survive them.
TEST(Screen, FrameBufferKeepsItsUnseenTailAndDropsWritesBeyondIt) {
  testing::TestMachine machine;
  machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
  machine.pc.poke(64000, 9);
  machine.pc.poke(65535, 300);
  machine.pc.poke(65536, 1);
  machine.pc.poke(-1, 1);
  EXPECT_EQ(machine.pc.frame_buffer()[64000], 9);
  EXPECT_EQ(machine.pc.frame_buffer()[65535], 300 & 0xFF);
}

// `read_pixel` gives -1 off the screen. The plot at x=320 must not wrap onto offset 320, which is
// row 1, column 0. The line and the box are cut to 0..319 and 0..199. `draw_box` draws only the
// outline, so (11,21) inside it stays 0.
TEST(Screen, PixelsOutsideTheScreenAreClipped) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  EXPECT_EQ(pc.read_pixel(-1, 0), -1);
  EXPECT_EQ(pc.read_pixel(0, 200), -1);
  pc.plot_pixel(320, 0, 5);
  EXPECT_EQ(pc.frame_buffer()[320], 0);
  pc.draw_line(-10, 5, 400, 5, 3);
  EXPECT_EQ(pc.read_pixel(0, 5), 3);
  EXPECT_EQ(pc.read_pixel(319, 5), 3);
  pc.fill_box(318, 198, 330, 210, 4);
  EXPECT_EQ(pc.read_pixel(319, 199), 4);
  pc.draw_box(10, 20, 12, 22, 6);
  EXPECT_EQ(pc.read_pixel(10, 21), 6);
  EXPECT_EQ(pc.read_pixel(11, 21), 0);
}

// Rows count from 1. Exactly 80 characters fill row 1, and the line end then moves only to row 2.
// With 81 characters, 80 fill row 3, the last wraps onto row 4, and the cursor ends on row 5.
TEST(Text, EightyCharactersThenALineEndLeaveNoEmptyRow) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::graphics_640x480);
  pc.print_line(std::string(80, 'x'));
  EXPECT_EQ(pc.cursor_row(), 2);
  pc.print_line("next");
  EXPECT_EQ(pc.cursor_row(), 3);
  pc.print_line(std::string(81, 'y'));  // wraps lazily onto row 4
  EXPECT_EQ(pc.cursor_row(), 5);
}

// `set_cursor(2, 3)` is row 2, column 3 counted from 1, which is cell 80*1+2 = 82. Each cell holds
// the character in its low byte and the attribute 0x07 in its high byte.
TEST(Text, TextModeCellsHoldCharacterAndColour) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::text_80x25);
  pc.set_cursor(2, 3);
  pc.print_line("Hi");
  EXPECT_EQ(pc.text_cells()[80 + 2], 'H' | 0x0700);
  EXPECT_EQ(pc.text_cells()[80 + 3], 'i' | 0x0700);
}

// Cursor (1,1) is the 8x8 pixel cell at the origin. Every pixel there is either background 0 or
// the text colour 255, and more than four are ink.
TEST(Text, StarGlyphPrintsInTheTextColourInMode13) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  pc.set_text_colour(255);
  pc.set_cursor(1, 1);
  pc.print_line("*");
  int ink = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int value = pc.read_pixel(x, y);
      EXPECT_TRUE(value == 0 || value == 255);
      ink += value == 255;
    }
  EXPECT_GT(ink, 4);
}

// One typed reply, the value it must give, and how many screen rows must start with "Redo from
// start".
struct ReplyCase {
  std::vector<KeyText> keys;
  int16_t value;
  int redo_count;
};

// Traced cases: a bare Enter gives 0, and surrounding spaces are ignored. "x" is refused once,
// then 5 is taken. 32768 is refused as out of range, then -32768 is accepted. Backspace drops the
// 2, giving 13. "1.5", "1 2" and a lone "-" each cost one redo before 1 is accepted.
TEST(InputInteger, RepliesAndRedoFromStart) {
  const std::vector<ReplyCase> cases = {
      {{"\r"}, 0, 0},
      {{"4", "2", "\r"}, 42, 0},
      {{"-", "3", "\r"}, -3, 0},
      {{" ", "7", " ", "\r"}, 7, 0},
      {{"x", "\r", "5", "\r"}, 5, 1},
      {{"3", "2", "7", "6", "8", "\r", "-", "3", "2", "7", "6", "8", "\r"}, -32768, 1},
      {{"1", "2", "\b", "3", "\r"}, 13, 0},
      {{"1", ".", "5", "\r", "1", " ", "2", "\r", "-", "\r", "1", "\r"}, 1, 3},
  };
  for (const ReplyCase& c : cases) {
    testing::TestMachine machine;
    Machine& pc = machine.pc;
    pc.set_screen_mode(ScreenMode::text_80x25);
    machine.host.type(c.keys);
    EXPECT_EQ(pc.input_integer("Choose your Destiny!", true), c.value);
    int redo_rows = 0;
    // Every row of the 80x25 text screen is scanned, and the redo messages are counted by prefix.
    for (int row = 0; row < 25; ++row) {
      std::string text;
      for (int column = 0; column < 80; ++column) text += static_cast<char>(pc.text_cells()[row * 80 + column] & 0xFF);
      if (text.rfind("Redo from start", 0) == 0) ++redo_rows;
    }
    EXPECT_EQ(redo_rows, c.redo_count);
  }
}

// The prompt is printed with no separator, the echoed 1 follows it, and the backspace blanks the 2
// on screen. After Enter the cursor sits at row 2, column 1.
TEST(InputInteger, PromptAndEcho) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::text_80x25);
  machine.host.type({"1", "2", "\b", "\r"});
  pc.input_integer("Choose your Destiny", false);
  std::string row;
  for (int column = 0; column < 24; ++column) row += static_cast<char>(pc.text_cells()[column] & 0xFF);
  EXPECT_EQ(row, "Choose your Destiny1    ");
  EXPECT_EQ(pc.cursor_row(), 2);
  EXPECT_EQ(pc.cursor_column(), 1);
}

// Positions count from 1, so 1 reads 'a' and 3 reads 'c'. Position 0 and positions past the end
// read 0. Opening the missing file twice must print its message only once.
TEST(DataFile, BytesBeyondTheEndReadZeroAndAMissingFileReadsEmptyReportedOnce) {
  MemoryDataFiles files;
  files.set("three.dat", std::string("abc"));
  testing::TestMachine machine(files);
  machine.pc.open_data_file("three.dat");
  EXPECT_EQ(machine.pc.read_byte_at(1), 'a');
  EXPECT_EQ(machine.pc.read_byte_at(3), 'c');
  EXPECT_EQ(machine.pc.read_byte_at(4), 0);
  EXPECT_EQ(machine.pc.read_byte_at(0), 0);

  ::testing::internal::CaptureStderr();
  machine.pc.open_data_file("missing.dat");
  EXPECT_EQ(machine.pc.read_byte_at(1), 0);
  machine.pc.open_data_file("missing.dat");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "test: data file missing.dat not found in memory; reading it as empty\n");
}

// Directories are searched in order; a missing file is not created, and the
// message names every place looked in.
TEST(DataFile, DirectoriesAreSearchedInOrder) {
  const std::string first = testing::make_temporary_directory();
  const std::string second = testing::make_temporary_directory();
  const std::string third = testing::make_temporary_directory();
  { std::ofstream(second + "/both.dat", std::ios::binary) << "second"; }
  { std::ofstream(third + "/both.dat", std::ios::binary) << "third"; }
  // The first directory holds a directory named both.dat, which is passed over. The read then
  // comes from the second directory, whose file starts with 's'.
  std::filesystem::create_directory(first + "/both.dat");  // a directory of that name is no file
  const DirectoryDataFiles files(std::vector<std::string>{first, second, third});
  testing::TestMachine machine(files);
  machine.pc.open_data_file("both.dat");
  EXPECT_EQ(machine.pc.read_byte_at(1), 's');

  ::testing::internal::CaptureStderr();
  machine.pc.open_data_file("missing.dat");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The directories are listed in search order, joined by ", " and a final " and ".
  EXPECT_EQ(errors, "test: data file missing.dat not found in " + first + ", " + second + " and " + third +
                        "; reading it as empty\n");
  for (const std::string& directory : {first, second, third})
    EXPECT_FALSE(std::filesystem::exists(directory + "/missing.dat"));
}

// 4529678 hundredths are 45296.78 seconds.
TEST(Clock, TimerCountsHundredthsOfTheDay) {
  testing::TestMachine machine;
  machine.host.hundredths = 4529678;
  EXPECT_EQ(machine.pc.timer_seconds(), 45296.78f);
}

// Both the unknown name and the path with ".." leave `programs_run` empty. Row 1 then shows the
// refusal text in its first 24 columns.
TEST(RunCommand, UnknownProgramShowsTheCommandProcessorsMessage) {
  testing::TestMachine machine;
  Machine& pc = machine.pc;
  pc.set_screen_mode(ScreenMode::text_80x25);
  pc.run_command("nosuchprogram.exe");
  pc.run_command("../etc/passwd");
  EXPECT_TRUE(machine.host.programs_run.empty());
  std::string row;
  for (int column = 0; column < 24; ++column) row += static_cast<char>(pc.text_cells()[column] & 0xFF);
  EXPECT_EQ(row, "Bad command or file name");
}

}  // namespace
}  // namespace vrk
