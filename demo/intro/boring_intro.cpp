// Boring introduction: the title picture is taken apart on its white
// background. Three small erasers run round the outlines of the three squares
// and rub them out pixel by pixel; then the two upper rows of lettering
// accelerate out to the left piece after piece, then the two lower rows; last,
// an eraser sweeps the four thin lines away at increasing speed and the screen
// is cleared for the main show.
#include "demo/demo.hpp"
#include "demo/intro/intro_shared.hpp"

namespace vrk {

namespace {

// The eraser path lives in work_buffer: x of step i at element i, y at 500 + i.
constexpr int kPathYStart = 500;
constexpr int kPathLength = 322;
// Records 1..6, and again 7..12, leave with these speeds: the faster, the sooner.
constexpr std::array<float, 6> kExitSpeeds = {0.07f, 0.06f, 0.05f, 0.04f, 0.03f, 0.02f};
constexpr int kOffScreenLeft = -180;

// Three erasers follow the outline of the left square, the second and third
// shifted onto the other squares and 16 and 32 frames behind. Before and after
// the outline they rub the point just right of the squares' top-right corners.
std::optional<PartOutcome> erase_outlines(Demo& demo) {
  auto eraser_path_x = [&](int i) -> int16_t& { return demo.work_buffer[i]; };
  auto eraser_path_y = [&](int i) -> int16_t& { return demo.work_buffer[kPathYStart + i]; };
  int16_t path_x = 97;
  int16_t path_y = 65;
  int16_t path_step = 32;
  for (int i = 1; i <= kPathLength; ++i) {
    if (i > 32 && i < 290) continue;
    eraser_path_x(i) = 97;
    eraser_path_y(i) = 65;
  }
  while (path_step < kPathLength) {
    if (auto outcome = poll_intro_key(demo)) return outcome;
    ++path_step;
    const int g = path_step;
    if (g < 290) {
      if (g < 98)
        --path_x;  // along the top edge to the left
      else if (g < 162)
        ++path_y;  // down the left edge
      else if (g < 226)
        ++path_x;  // along the bottom to the right
      else
        --path_y;  // up the right edge
      eraser_path_x(g) = path_x;
      eraser_path_y(g) = path_y;
    }
    for (int eraser = 0; eraser <= 2; ++eraser) {
      const int step = g - 16 * eraser;
      demo.pc.poke(kScreenWidth * eraser_path_y(step) + eraser_path_x(step) + 96 * eraser, 0);
    }
    frame_wait(demo.pacing, kIntroWaitThreshold);
  }
  return std::nullopt;
}

// Records first..first+5 stand still for a frame, then accelerate to the left,
// until the last of them is 180 pixels off the screen. after_run patches the
// lettering of particular pieces as they are drawn.
template <typename AfterRun>
std::optional<PartOutcome> send_pieces_away(Demo& demo, int first_record, AfterRun after_run) {
  const int last_record = first_record + 5;
  for (int record = first_record; record <= last_record; ++record) {
    IntroMotion& motion = demo.intro_motion[static_cast<size_t>(record)];
    motion.velocity = kExitSpeeds[static_cast<size_t>(record - first_record)];
    motion.acceleration = -kExitSpeeds[static_cast<size_t>(record - first_record)];
  }
  while (demo.intro_motion[static_cast<size_t>(last_record)].screen_x > kOffScreenLeft) {
    if (auto outcome = poll_intro_key(demo)) return outcome;
    for (int record = first_record; record <= last_record; ++record) step_intro_motion(demo, record, false);
    draw_title_pieces(demo, first_record, last_record, after_run);
    metered_frame_wait(demo.pacing, kIntroWaitThreshold, kIntroBackgroundGrey);
  }
  return std::nullopt;
}

// An eraser sweeps the four lines away: two from the right, two from the left.
std::optional<PartOutcome> erase_lines(Demo& demo) {
  IntroMotion& sweep = demo.intro_motion[1];
  sweep.position = 320;
  sweep.screen_x = 320;
  sweep.velocity = 0.02f;
  sweep.acceleration = -0.02f;
  while (sweep.screen_x >= -450) {
    if (auto outcome = poll_intro_key(demo)) return outcome;
    step_intro_motion(demo, 1, false);
    draw_line_ends(demo.pc, sweep.screen_x, 3, 0);
    frame_wait(demo.pacing, kIntroWaitThreshold);
  }
  return std::nullopt;
}

}  // namespace

PartOutcome run_boring_intro(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;

  wait_retraces(pacing, 70);
  if (auto outcome = erase_outlines(demo)) return *outcome;
  wait_retraces(pacing, 140);

  // Rows 1 and 2; two pieces carry white patches over their lettering.
  auto patch_upper_rows = [&](int record, int x) {
    if (record == 2) pc.fill_box(x + 64, 16, x + 69, 32, 0);
    if (record == 3) pc.fill_box(x + 16, 22, x + 20, 26, 0);
  };
  if (auto outcome = send_pieces_away(demo, 1, patch_upper_rows)) return *outcome;
  set_colour0_grey(pc, kIntroBackgroundGrey);
  wait_retraces(pacing, 140);

  // Rows 3 and 4.
  auto patch_lower_rows = [&](int record, int x) {
    if (record == 9) pc.fill_box(x + 113, 167, x + 117, 179, 0);
  };
  if (auto outcome = send_pieces_away(demo, 7, patch_lower_rows)) return *outcome;
  set_colour0_grey(pc, kIntroBackgroundGrey);
  wait_retraces(pacing, 140);

  if (auto outcome = erase_lines(demo)) return *outcome;
  pc.clear_screen();
  return PartOutcome::finished;
}

}  // namespace vrk
