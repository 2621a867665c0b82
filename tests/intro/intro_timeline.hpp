// A host that writes down what an intro part does with time: each key poll
// ('P'), each retrace wait ('W') and each write of palette entry 0 ('r' when it
// turns red, 'g' for any other colour). Keys can be pressed after a given
// number of retraces. The timeline reads as frames (everything up to and
// including a 'W'), with runs of equal frames counted: "gPW*256 W*140 PW*479".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/machine.hpp"
#include "demo/demo.hpp"
#include "host/host.hpp"
#include "support/test_support.hpp"

namespace vrk::testing {

class TimelineHost : public Host {
 public:
  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
  }
  void wait_retrace() override {
    ++retraces;
    events += 'W';
    if (on_retrace) on_retrace(retraces);
    deliver();
  }
  void poll_keys() override {
    events += 'P';
    deliver();
  }
  void wait_key() override { throw ProgramEnd{3}; }
  int64_t clock_hundredths() override { return 0; }
  void palette_written(int entry) override {
    if (entry != 0 || screen_ == nullptr) return;
    const uint8_t* colour = screen_->dac;
    events += (colour[0] == 63 && colour[1] == 0 && colour[2] == 0) ? 'r' : 'g';
  }
  int run_program(const std::string&) override { return 0; }

  // Presses `key` once `after_retraces` retraces have passed.
  void press(const KeyText& key, int after_retraces) { scheduled.emplace_back(after_retraces, key); }

  int retraces = 0;
  std::string events;
  std::function<void(int)> on_retrace;
  std::vector<std::pair<int, KeyText>> scheduled;

 private:
  void deliver() {
    for (auto& [due, key] : scheduled) {
      if (!key.empty() && due <= retraces) {
        keys_->push(key);
        key.clear();
      }
    }
  }
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
};

// Frames with runs of equal frames counted, separated by spaces.
inline std::string compress_timeline(const std::string& events) {
  std::vector<std::string> frames;
  std::string frame;
  for (char event : events) {
    frame += event;
    if (event == 'W') frames.push_back(std::exchange(frame, {}));
  }
  if (!frame.empty()) frames.push_back(frame);
  std::string text;
  for (size_t i = 0; i < frames.size();) {
    size_t run = 1;
    while (i + run < frames.size() && frames[i + run] == frames[i]) ++run;
    if (!text.empty()) text += ' ';
    text += frames[i];
    if (run > 1) text += '*' + std::to_string(run);
    i += run;
  }
  return text;
}

// A demo at start-up on a TimelineHost, with the project's data directory.
struct IntroBench {
  explicit IntroBench(int16_t vsync_level = 0) : pc(host, "vrkdemo", vrk::testing::kDataDir) {
    demo = std::make_unique<Demo>(pc);
    demo->pacing.vsync_level = vsync_level;
    compute_squares_tables(*demo);
    for (int i = 0; i <= 1024; ++i) demo->decay_table[i] = static_cast<int16_t>(std::max(0, i / 4 - 3));
  }
  // Runs `part` and returns its timeline, starting from an empty one.
  std::string run(PartOutcome (*part)(Demo&)) {
    host.events.clear();
    outcome = part(*demo);
    return compress_timeline(host.events);
  }
  TimelineHost host;
  Machine pc;
  std::unique_ptr<Demo> demo;
  PartOutcome outcome = PartOutcome::finished;
};

}  // namespace vrk::testing
