// The processor time of one frame of the show's most expensive effects,
// measured by the C library's clock() so that the same program runs natively,
// under Node and in a browser page (where no benchmark library is at hand) and
// the figures compare. scripts/bench-web puts the three side by side.
//
// Each effect draws a warm-up, then kRuns runs of kFramesPerRun frames; the
// figure is the median of the runs' mean frame time. A page has no processor
// clock: there clock() is the page's clock, coarsened to 0.1 ms at most,
// which a run of tens of milliseconds makes negligible; on a busy machine
// it also counts the time others took.
// Usage: vrk_frame_times [DATA_DIR]
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

constexpr int kWarmUpFrames = 50;
constexpr int kRuns = 15;
constexpr int kFramesPerRun = 200;

// An effect set up on its own machine, and one frame of it.
struct Rig {
  explicit Rig(const std::string& data) : machine(data) {
    machine.pc.set_screen_mode(ScreenMode::graphics_320x200);
    demo = std::make_unique<Demo>(machine.pc);
    demo->pacing.vsync_level = 5;  // no waits: drawing only
  }
  testing::TestMachine machine;
  std::unique_ptr<Demo> demo;
};

struct Effect {
  const char* name;
  std::function<std::function<void()>(Rig&)> prepare;  // returns the frame
};

const std::vector<Effect>& effects() {
  static const std::vector<Effect> list = {
      {"layered rotozoomer",
       [](Rig& rig) {
         auto roto = std::make_shared<LayeredRotozoomerTables>();
         prepare_layered_rotozoomer(*rig.demo, *roto);
         return std::function<void()>([&rig, roto] {
           draw_layered_rotozoomer_frame(*rig.demo, *roto);
           // The tables cover only the part's frames: start its clocks again after them.
           if (roto->run_frame >= kLayeredRotozoomerFrames) prepare_layered_rotozoomer(*rig.demo, *roto);
         });
       }},
      {"feedback",
       [](Rig& rig) {
         auto feedback = std::make_shared<FeedbackTables>();
         prepare_feedback(*rig.demo, *feedback);
         return std::function<void()>([&rig, feedback] {
           draw_feedback_frame(*rig.demo, *feedback);
           if (feedback->frame >= kFeedbackFrames) feedback->frame = 0;
         });
       }},
      {"rotozoomer",
       [](Rig& rig) {
         rig.machine.host.type({"\x1b"});
         run_rotozoomer(*rig.demo);  // the set-up: palette, image and tables; Escape ends it there
         auto frame = std::make_shared<int16_t>(0);
         return std::function<void()>([&rig, frame] {
           *frame = static_cast<int16_t>(*frame % 800 + 1);
           draw_rotozoom(*rig.demo, *frame, 35, rotozoom_zoom(*frame), 320, 200);
         });
       }},
      {"fire",
       [](Rig& rig) {
         prepare_fire(*rig.demo);
         auto frame = std::make_shared<int16_t>(0);
         return std::function<void()>([&rig, frame] {
           update_fire(*rig.demo);
           feed_fire(*rig.demo, *frame);
           *frame = static_cast<int16_t>((*frame + 1) % 1200);
         });
       }},
  };
  return list;
}

double median_frame_microseconds(const std::function<void()>& frame) {
  for (int n = 0; n < kWarmUpFrames; ++n) frame();
  std::vector<double> means;
  for (int run = 0; run < kRuns; ++run) {
    const std::clock_t start = std::clock();
    for (int n = 0; n < kFramesPerRun; ++n) frame();
    const double microseconds = (std::clock() - start) * 1e6 / CLOCKS_PER_SEC;
    means.push_back(microseconds / kFramesPerRun);
  }
  std::sort(means.begin(), means.end());
  return means[means.size() / 2];
}

}  // namespace
}  // namespace vrk

int main(int argc, char** argv) {
  const std::string data = argc > 1 ? argv[1] : vrk::testing::kDataDir;
  for (const vrk::Effect& effect : vrk::effects()) {
    vrk::Rig rig(data);
    const std::function<void()> frame = effect.prepare(rig);
    std::printf("%-20s %8.1f us a frame\n", effect.name, vrk::median_frame_microseconds(frame));
    std::fflush(stdout);
  }
  return 0;
}
