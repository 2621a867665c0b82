// Whole runs of vrknote and vrknote8 over the fixture document, driven in
// process: the script's keys are typed whenever the viewer waits for one.
#include <gtest/gtest.h>

#include <algorithm>

#include "note/note.hpp"
#include "note_fixture.hpp"

namespace vrk {
namespace {

using note_testing::box_digits;
using note_testing::fly_ins;
using note_testing::kScriptDone;
using note_testing::Reader;
using note_testing::Snapshot;

void (*const kNote)(Note&) = run_note_viewer;
void (*const kNote8)(Note&) = run_sectioned_viewer;

// Snapshots from retrace `from` (exclusive) to `to` (inclusive).
std::vector<Snapshot> between(const std::vector<Snapshot>& all, int from, int to) {
  std::vector<Snapshot> out;
  for (const Snapshot& s : all)
    if (s.retrace > from && s.retrace <= to) out.push_back(s);
  return out;
}

TEST(NoteViewer, StartsWithPageOneOfSectionOneFromTheRight) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote, "0", {"x"}), 0);
  const auto shows = fly_ins(reader.host.snapshots);
  ASSERT_EQ(shows.size(), 1u);
  const auto& show = shows[0];
  EXPECT_EQ(show[0].section, 1);
  EXPECT_EQ(show[0].page, 1);
  EXPECT_EQ(show[0].turn_direction, -1);
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(show[0].screen[r], 307) << r;
  // The frame opened first: 87 retraces, then one per glyph slot of the page.
  EXPECT_EQ(show[0].retrace, 87 + note_testing::fixture_slots(1, 1) + 1);

  // The current-page box glides for 59 frames and is stopped in frame 60 at
  // exactly 162; the page-count box is stopped in frame 78, which settles it.
  ASSERT_GE(show.size(), 80u);
  auto first_stopped = [&](int object) {
    for (size_t f = 0; f < show.size(); ++f)
      if (show[f].vel[object] == 0.0f) return static_cast<int>(f) + 1;
    return 0;
  };
  EXPECT_EQ(first_stopped(kPageBox), 60);
  EXPECT_EQ(first_stopped(kCountBox), 78);
  for (size_t f = 59; f < show.size(); ++f) ASSERT_EQ(show[f].screen[kPageBox], 162) << f + 1;
  for (size_t f = 77; f < show.size(); ++f) ASSERT_EQ(show[f].screen[kCountBox], 162) << f + 1;
  EXPECT_EQ(reader.note->motion[kPageBox].pos, 162.0f);
  EXPECT_EQ(show[76].total_box_settled, 0);
  EXPECT_EQ(show[77].total_box_settled, 1);

  const Machine& pc = reader.pc;
  EXPECT_EQ(box_digits(pc, 16, 162, 16), "001");
  EXPECT_EQ(box_digits(pc, 256, 162, 64), "007");
  EXPECT_EQ(reader.note->bar_pos, 22);
  for (int x = 82; x <= 103; ++x) EXPECT_EQ(pc.read_pixel(x, 178), 128 + (x - 82) / 2) << x;
  EXPECT_EQ(pc.read_pixel(104, 178), 0);

  // The rows rest at x = 0 in the page's colour bands: row 1's first cell.
  const int cell = 1 + 1 % note_testing::fixture_slots(1, 1);
  const int code = note_testing::fixture_code(1, 1, cell);
  EXPECT_EQ(pc.read_pixel(1, 0), code + 16 * note_testing::fixture_band(1, 1, 1));
  EXPECT_EQ(pc.screen_mode(), ScreenMode::graphics_320x200);
}

TEST(NoteViewer, XEndsAtOnceLeavingThePicture) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote, "0", {"x"}), 0);
  EXPECT_EQ(reader.host.retraces, reader.host.typed_at.back());
  EXPECT_EQ(reader.pc.screen_mode(), ScreenMode::graphics_320x200);
}

// In section 2 (66 pages): "." on page 1, "5" again on page 29 and "," on the
// last page do nothing: each costs one idle retrace and starts no page show.
TEST(NoteViewer, PageKeysInSectionTwo) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote, "0", {"q", "2", ".", "5", "5", "1", "0", ",", "X"}), 0);
  const auto shows = fly_ins(reader.host.snapshots);
  struct Shown {
    int section, page, direction, target;
  };
  const Shown expected[] = {{1, 1, -1, 22}, {2, 1, -1, 2}, {2, 29, -1, 69}, {2, 1, 1, 2}, {2, 66, -1, 157}};
  ASSERT_EQ(shows.size(), std::size(expected));
  for (size_t i = 0; i < shows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shows[i][0].section, expected[i].section);
    EXPECT_EQ(shows[i][0].page, expected[i].page);
    EXPECT_EQ(shows[i][0].turn_direction, expected[i].direction);
    EXPECT_EQ(shows[i][0].bar_target, expected[i].target);
    // Entering from the side opposite to the turn.
    EXPECT_EQ(shows[i][0].screen[1], -320 * expected[i].direction + 13 * expected[i].direction);
  }
  const auto& typed = reader.host.typed_at;
  ASSERT_EQ(typed.size(), 9u);
  EXPECT_EQ(typed[3] - typed[2], 1) << "'.' on page 1";
  EXPECT_EQ(typed[5] - typed[4], 1) << "'5' on page 29";
  EXPECT_EQ(typed[8] - typed[7], 1) << "',' on the last page";

  // 29 -> 1: the bar shrinks one column a retrace from 69 until it reaches 2.
  const auto turn_back = between(reader.host.snapshots, typed[5], typed[6]);
  int previous = 69;
  for (const Snapshot& s : turn_back) {
    ASSERT_EQ(s.bar_pos, std::max(previous - 1, 2)) << s.retrace;
    previous = s.bar_pos;
  }
}

// "q" throws the page off in the direction of the last turn; the menu page
// arrives row by row from alternating sides; keys other than 1..6 are ignored.
TEST(NoteViewer, MenuFollowsTheLastTurnAndIgnoresOtherKeys) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote, "0", {"q", "2", "5", "1", "q", "7", "0", "a", "{", "3", "x"}), 0);
  const auto& all = reader.host.snapshots;
  const auto& typed = reader.host.typed_at;

  struct Leaving {
    size_t key;
    int direction;
  };
  for (const Leaving leaving : {Leaving{0, -1}, Leaving{4, 1}}) {
    SCOPED_TRACE(leaving.key);
    const auto after = between(all, typed[leaving.key], typed[leaving.key + 1]);
    // Fly-out: row 1 moves away until it has left the screen, then the menu begins.
    size_t f = 0;
    while (f < after.size() && !after[f].in_menu) ++f;
    ASSERT_GT(f, 40u);
    for (size_t i = 1; i < f; ++i) ASSERT_GE((after[i].screen[1] - after[i - 1].screen[1]) * leaving.direction, 0);
    EXPECT_GE(after[f - 1].screen[1] * leaving.direction, 320);
    EXPECT_LT(after[f - 2].screen[1] * leaving.direction, 320);
    // Both boxes fall below the screen.
    EXPECT_GT(after[f - 1].screen[kPageBox], 199);
    EXPECT_GT(after[f - 1].screen[kCountBox], 199);

    // The menu rows: row 1 from the left, row 2 from the right, each arriving later than the one above.
    auto first_menu_frame = std::find_if(after.begin(), after.end(),
                                         [](const Snapshot& s) { return s.in_menu && s.screen[1] == -420 + 13; });
    ASSERT_NE(first_menu_frame, after.end());
    EXPECT_EQ(first_menu_frame->screen[2], 520 - 13);
    int previous_arrival = 0;
    for (int r = 1; r <= 10; ++r) {
      auto arrival = std::find_if(first_menu_frame, after.end(), [r](const Snapshot& s) { return s.screen[r] == 0; });
      ASSERT_NE(arrival, after.end());
      EXPECT_GT(arrival->retrace, previous_arrival) << r;
      previous_arrival = arrival->retrace;
    }
    EXPECT_LT(previous_arrival, first_menu_frame->retrace + 329);
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(after.back().screen[r], 0);
  }
  for (size_t key = 5; key <= 8; ++key) EXPECT_EQ(typed[key + 1] - typed[key], 2) << "key " << key << " ignored";

  const auto shows = fly_ins(all);
  ASSERT_EQ(shows.size(), 5u);
  EXPECT_EQ(shows[4][0].section, 3);
  EXPECT_EQ(shows[4][0].page, 1);
  EXPECT_EQ(shows[4][0].bar_target, 1);
  EXPECT_EQ(box_digits(reader.pc, 256, 162, 64), "246");
  EXPECT_EQ(box_digits(reader.pc, 16, 162, 16), "001");
}

TEST(NoteViewer, SixInTheMenuClosesTheFrameAndEnds) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote, "0", {"q", "6"}), 0);
  // The menu's rows glide apart for 200 frames, then the frame closes in 86 retraces.
  EXPECT_EQ(reader.host.retraces - reader.host.typed_at.back(), 200 + 86);
  for (int y = 172; y <= 183; ++y)
    for (int x = 80; x <= 240; ++x) ASSERT_EQ(reader.pc.read_pixel(x, y), 0) << x << "," << y;
  for (int r = 1; r <= 10; ++r) EXPECT_GE(std::abs(reader.note->motion[r].screen), 320) << r;
}

// Keys typed while a page flies in are dropped when it has arrived.
TEST(NoteViewer, KeysTypedDuringAnAnimationAreDiscarded) {
  Reader reader;
  reader.host.each_retrace = [](note_testing::ReaderHost& host) {
    if (host.retraces == 200 || host.retraces == 300) host.type({",", "q"});
  };
  ASSERT_EQ(reader.run(kNote, "0", {"x"}), 0);
  EXPECT_EQ(fly_ins(reader.host.snapshots).size(), 1u);
  EXPECT_EQ(reader.note->section_table[1].current_page, 1);
}

// At level 1 entry 0 is red while a frame is drawn and black while the viewer
// waits; at level 2 no frame waits for the retrace.
TEST(NoteViewer, CpuMeterAtLevelOneAndNoWaitsAtLevelTwo) {
  Reader metered;
  ASSERT_EQ(metered.run(kNote, "1", {"x"}), 0);
  int red = -1, green = -1, blue = -1;
  metered.pc.read_dac_entry(0, red, green, blue);
  EXPECT_EQ(red + green + blue, 0);
  // Two writes of entry 0 per animation frame, one after the animation.
  const size_t frames = fly_ins(metered.host.snapshots)[0].size();
  // The machine's start and the mode set load the palette; then two writes a frame and one after.
  EXPECT_EQ(metered.host.colour0_writes, 2 + 2 * static_cast<int>(frames) + 1);

  Reader unpaced;
  EXPECT_EQ(unpaced.run(kNote, "2", {",", "x"}), 0);
  EXPECT_EQ(unpaced.host.retraces, 0);
  EXPECT_EQ(fly_ins(unpaced.host.snapshots).size(), 0u);
  EXPECT_EQ(unpaced.note->section_table[1].current_page, 2);
}

TEST(SectionedViewer, ShowsPageOneOfTheChosenSectionAndQRedrawsIt) {
  Reader reader;
  std::vector<uint8_t> before_q;
  reader.host.each_retrace = [&](note_testing::ReaderHost& host) {
    if (host.typed_at.size() == 0 && host.note->request == " ")
      before_q.assign(reader.pc.frame_buffer(), reader.pc.frame_buffer() + kFrameBufferShown);
  };
  ASSERT_EQ(reader.run(kNote8, "3", {"q", "x"}), 0);
  const Note& note = *reader.note;
  EXPECT_EQ(note.current_section, 3);
  EXPECT_EQ(note.section_table[3].current_page, 1);
  EXPECT_EQ(note.bar_target, 1);
  EXPECT_EQ(box_digits(reader.pc, 16, 162, 16), "001");
  EXPECT_EQ(box_digits(reader.pc, 256, 160, 64), "246");
  // "q" loads the same page again (one retrace per slot) and draws the same picture.
  const auto& typed = reader.host.typed_at;
  EXPECT_EQ(typed[1] - typed[0], note_testing::fixture_slots(3, 1) + 1);
  ASSERT_EQ(before_q.size(), static_cast<size_t>(kFrameBufferShown));
  EXPECT_TRUE(std::equal(before_q.begin(), before_q.end(), reader.pc.frame_buffer()));
  EXPECT_EQ(reader.pc.read_pixel(1, 0), note_testing::fixture_code(3, 1, 1 + 1 % note_testing::fixture_slots(3, 1)) +
                                            16 * note_testing::fixture_band(3, 1, 1));
}

// Answers outside 1..5 are asked again; from page 1 of section 4, "0" jumps to
// page 426 (target 157) but the bar grows only by that page's slots.
TEST(SectionedViewer, AsksAgainOutsideOneToFiveAndTheBarLags) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote8, "0\r6\r-3\r4", {".", "0", ",", ",", "x"}), 0);
  const Note& note = *reader.note;
  EXPECT_EQ(note.current_section, 4);
  EXPECT_EQ(note.section_table[4].current_page, 426);
  EXPECT_EQ(note.bar_target, 157);
  const int lag = note_testing::fixture_slots(4, 426);
  // "0" loaded page 426 once; each "," on the last page did nothing.
  EXPECT_EQ(note.bar_pos, lag);
  EXPECT_EQ(box_digits(reader.pc, 16, 162, 16), "426");
  const auto& typed = reader.host.typed_at;
  EXPECT_EQ(typed[1] - typed[0], 1) << "'.' on page 1";
  EXPECT_EQ(typed[2] - typed[1], lag + 1);
  EXPECT_EQ(typed[3] - typed[2], 1) << "',' on the last page";
}

// The next key, "." back to 425, lets the bar catch up by that page's slots.
TEST(SectionedViewer, BarCatchesUpOnTheNextPages) {
  Reader reader;
  ASSERT_EQ(reader.run(kNote8, "4", {"0", ".", "x"}), 0);
  EXPECT_EQ(reader.note->section_table[4].current_page, 425);
  EXPECT_EQ(reader.note->bar_pos, note_testing::fixture_slots(4, 426) + note_testing::fixture_slots(4, 425));
}

TEST(NoteViewers, RunOnAMissingDocumentWithBlankPages) {
  for (auto entry : {kNote, kNote8}) {
    const std::string empty = testing::make_temporary_directory();
    Reader reader(empty);
    EXPECT_EQ(reader.run(entry, "1", {",", ".", "0", "x"}), 0);
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(reader.pc.read_pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(reader.note->section_table[1].current_page, 7);
    EXPECT_TRUE(std::filesystem::is_empty(empty));
    std::filesystem::remove_all(empty);
  }
}

}  // namespace
}  // namespace vrk
