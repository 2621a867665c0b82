// The headless host: no window and no sleeping. Its clock is virtual and counts
// ticks (vertical retraces) from 0, so a run replayed from a key script does
// exactly the same thing every time.
//
// When keys arrive:
// - A scripted key enters the keyboard queue at the first poll or key wait at
//   which the clock has reached its hold tick and every key before it has
//   entered; each poll then takes one key from the queue.
// - A poll that finds no key while the program has not waited for a retrace
//   since its last poll lets one tick pass and returns nothing; a key due at
//   the new tick is taken by the next poll.
// - A blocking key wait with an empty queue moves the clock tick by tick to
//   the hold tick of the next scripted key and stops there.
// - With the script used up, a key wait, or 42000 ticks without a key taken
//   while the queue is empty, ends the run: status 3, "keys exhausted at tick T".
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/options.hpp"
#include "host/present.hpp"

namespace vrk {

class HeadlessHost final : public ProgramHost {
 public:
  // The status of a run that waits for a key its script will never type.
  static constexpr int kKeysExhaustedStatus = 3;
  // With the script used up and the queue empty, a run ends after this many
  // ticks without a key taken: ten minutes of the show at 70 retraces a second.
  static constexpr long kIdleTicksLimit = 42000;

  explicit HeadlessHost(const HostOptions& options);
  ~HeadlessHost() override;

  void attach(const Screen& screen, KeyQueue& keys) override;
  void wait_retrace() override;
  void poll_keys() override;
  void wait_key() override;
  int64_t clock_hundredths() override;
  int run_program(const std::string& path) override;
  int finish(int status) override;

  // The virtual clock: the number of the last retrace that has passed.
  long tick() const { return tick_; }

 private:
  void end_if_tick_limit_reached();
  void advance_one_tick();
  void record_tick();
  void show_progress();
  void after_tick();
  [[noreturn]] void end_with_keys_exhausted();
  void enqueue_due_keys();
  void dump();

  HostOptions options_;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  std::vector<ScriptKey> pending_;
  size_t next_key_ = 0;
  long tick_ = 0;
  long ticks70_ = 0;
  long ticks60_ = 0;
  bool waited_ = false;
  long last_key_taken_tick_ = 0;  // the last tick at which a poll or key wait found a key
  std::unique_ptr<FILE, int (*)(FILE*)> trace_{nullptr, std::fclose};
  std::unique_ptr<FILE, int (*)(FILE*)> cpu_log_{nullptr, std::fclose};
  std::unique_ptr<Recorder> recorder_;
  RgbImage picture_;
  bool show_progress_ = false;
  bool progress_shown_ = false;
  double next_progress_ = 0;  // wall seconds since the start at which the line is next rewritten
  std::chrono::steady_clock::time_point started_;
};

}  // namespace vrk
