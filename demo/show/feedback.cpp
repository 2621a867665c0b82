// Feedback: on a 320x100 grey picture, four white double-size stars circle
// around the centre, ten short white dashes flash at random places and a white
// wavy line slowly changes its shape across the whole width. Every frame the
// picture is blurred, dimmed and enlarged about the centre, so everything drawn
// leaves grey trails streaming outwards from the middle; the three text rows of
// the first picture smear away in the first frames.
#include <cmath>
#include <memory>

#include "demo/demo.hpp"

namespace vrk {

namespace {

constexpr int16_t kFrameWaitThreshold = 3;
constexpr int kWidth = 320;
constexpr int16_t kWhite = 255;
constexpr int kBlurFirst = 320;   // row 1
constexpr int kBlurLast = 31680;  // the first pixel of row 99
constexpr int kStarCentreX = 152;
constexpr int kStarCentreY = 42;
constexpr int kDashes = 10;
constexpr int kWaveMiddle = 50;

void draw_stars(Demo& demo, FeedbackTables& feedback) {
  const double f = feedback.frame;
  for (int i = 1; i <= 4; ++i) {
    feedback.star_x[i] = round16(std::sin(f / feedback.orbit_x_period[i]) * feedback.orbit_x_radius[i] + kStarCentreX);
    feedback.star_y[i] = round16(std::cos(f / feedback.orbit_y_period[i]) * feedback.orbit_y_radius[i] + kStarCentreY);
  }
  for (int i = 1; i <= 4; ++i)
    for (int r = 1; r <= 16; ++r)
      for (int q = 1; q <= 16; ++q)
        if (feedback.star_pattern(r, q) != 0)
          demo.work_buffer[kWidth * (feedback.star_y[i] + r) + feedback.star_x[i] + q] = feedback.star_pattern(r, q);
}

// Each dash is a 3x2 block: the drawn pixel, its left and right neighbours, and the three above.
void draw_dashes(Demo& demo) {
  for (int d = 0; d < kDashes; ++d) {
    const int rx = floor_int(static_cast<double>(demo.pc.random_unit()) * 312) + 4;
    const int ry = floor_int(static_cast<double>(demo.pc.random_unit()) * 92) + 4;
    for (const int e : {kWidth * ry + rx, kWidth * (ry - 1) + rx}) {
      demo.work_buffer[e] = kWhite;
      demo.work_buffer[e - 1] = kWhite;
      demo.work_buffer[e + 1] = kWhite;
    }
  }
}

void draw_wave(Demo& demo, FeedbackTables& feedback) {
  feedback.wave_phase = wrap16(feedback.wave_phase + feedback.wave_step);
  if (feedback.wave_phase == 256 || feedback.wave_phase == -256) feedback.wave_step = wrap16(-feedback.wave_step);
  const int phase = feedback.wave_phase;
  for (int x = 0; x < kWidth; ++x) {
    const int y =
        demo.scratch_a[x + 2 * phase] + demo.scratch_b[x - 2 * phase] + demo.scratch_c[x + phase] + kWaveMiddle;
    demo.work_buffer[kWidth * y + x] = kWhite;
    demo.work_buffer[kWidth * (y + 1) + x] = kWhite;
    // At x = 0 this is the last pixel of the row above.
    demo.work_buffer[kWidth * y + x - 1] = kWhite;
  }
}

// In place, in ascending order: the left and upper neighbours are already this
// pass's values, the right and lower ones still the last frame's. Neighbours
// are taken by linear index, so at the edges they come from the adjacent rows.
}  // namespace

void blur_feedback_picture(Demo& demo) {
  int16_t* picture = demo.work_buffer.data();
  int16_t* kept = &demo.feedback_buffer[0];
  uint8_t* screen = demo.pc.frame_buffer();
  for (int n = kBlurFirst; n <= kBlurLast; ++n) {
    const int16_t value = demo.decay_table[picture[n - 1] + picture[n + 1] + picture[n + kWidth] + picture[n - kWidth]];
    picture[n] = value;
    kept[n] = value;
    screen[n] = static_cast<uint8_t>(value);
  }
}

// New pixel (x, y), y = 0..98, takes the kept pixel at
// (x + round((160 - x) / 7), y + round((49 - y) / 7)): about 8/7 times larger about (160, 49).
void enlarge_feedback_picture(Demo& demo, const FeedbackTables& feedback) {
  int16_t* picture = demo.work_buffer.data();
  const int16_t* kept = &demo.feedback_buffer[0];
  int m = 0;
  for (int yy = 49; yy >= -49; --yy) {
    const int row_shift = feedback.zoom_shift_y[yy];
    for (int xx = 160; xx >= -159; --xx) {
      picture[m] = kept[m + feedback.zoom_shift_x[xx] + row_shift];
      ++m;
    }
  }
}

void draw_feedback_frame(Demo& demo, FeedbackTables& feedback) {
  ++feedback.frame;
  draw_stars(demo, feedback);
  draw_dashes(demo);
  draw_wave(demo, feedback);
  blur_feedback_picture(demo);
  enlarge_feedback_picture(demo, feedback);
}

PartOutcome run_feedback(Demo& demo) {
  Machine& pc = demo.pc;
  Pacing& pacing = demo.pacing;
  auto feedback = std::make_unique<FeedbackTables>();
  prepare_feedback(demo, *feedback);
  while (feedback->frame < kFeedbackFrames) {
    const ShowKey key = poll_show_key(demo);
    // Escape leaves the 320x100 display set; the end screen's mode changes restore it.
    if (key == ShowKey::escape) return PartOutcome::quit;
    if (key == ShowKey::space) break;
    draw_feedback_frame(demo, *feedback);
    metered_frame_wait(pacing, kFrameWaitThreshold, kShowMeterGrey);
  }
  finish_part(demo);
  pc.set_max_scan_line(1);
  return PartOutcome::finished;
}

}  // namespace vrk
