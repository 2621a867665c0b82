// When scripted keys reach a program on the headless host: small key scripts
// run against three kinds of key loop, and two whole runs of the show whose
// scripts hold keys for later ticks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/machine.hpp"
#include "demo/demo.hpp"
#include "host/headless_host.hpp"
#include "support/test_support.hpp"

namespace vrk {
namespace {

// How the test program asks for keys.
enum class KeyLoop {
  kBlockingWaits,    // wait_key, again and again (a prompt, "Hit any key")
  kBusyPolls,        // poll_key without waiting (levels 2 to 5, the readers between pages)
  kRetraceThenPoll,  // wait_retrace, then poll_key: one frame a retrace
};

// A key as the program received it: the clock when the call returned it, and
// how many calls since the previous key returned nothing.
struct Received {
  std::string key;
  long tick = 0;
  int empty_calls_before = 0;
  bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& r) {
  return out << "'" << r.key << "' at tick " << r.tick << " after " << r.empty_calls_before << " empty calls";
}

struct ArrivalCase {
  std::string name;
  std::string script;
  KeyLoop loop;
  long tick_limit;  // --ticks, or -1
  std::vector<Received> expected;
  int status;     // how the run ends
  long end_tick;  // and when
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.name << " (\"" << c.script << "\")"; }

std::string readable(const KeyText& key) {
  if (key == "\r") return "{enter}";
  if (key == "\x1b") return "{esc}";
  return key;
}

struct ArrivalRun {
  std::vector<Received> received;
  int status = -1;
  long end_tick = -1;
};

ArrivalRun run_key_loop(const ArrivalCase& c) {
  HostOptions options;
  options.program = "test";
  options.keys = parse_key_script(c.script);
  options.tick_limit = c.tick_limit;
  HeadlessHost host(options);
  Machine pc(host, "test", "");
  ArrivalRun run;
  int empty_calls = 0;
  ::testing::internal::CaptureStderr();
  try {
    for (;;) {
      KeyText key;
      switch (c.loop) {
        case KeyLoop::kBlockingWaits:
          key = pc.wait_key();
          break;
        case KeyLoop::kBusyPolls:
          key = pc.poll_key();
          break;
        case KeyLoop::kRetraceThenPoll:
          pc.wait_retrace();
          key = pc.poll_key();
          break;
      }
      if (key.empty()) {
        ++empty_calls;
        continue;
      }
      run.received.push_back({readable(key), host.tick(), empty_calls});
      empty_calls = 0;
    }
  } catch (const ProgramEnd& end) {
    run.status = end.status;
    run.end_tick = host.tick();
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  if (run.status == HeadlessHost::kKeysExhaustedStatus) {
    EXPECT_EQ(errors, "keys exhausted at tick " + std::to_string(run.end_tick) + "\n");
  }
  return run;
}

class KeyArrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(KeyArrival, ReachesTheProgramAtItsTick) {
  const ArrivalCase& c = GetParam();
  const ArrivalRun run = run_key_loop(c);
  EXPECT_EQ(run.received, c.expected);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.end_tick, c.end_tick);
}

constexpr long kIdle = HeadlessHost::kIdleTicksLimit;
constexpr int kExhausted = HeadlessHost::kKeysExhaustedStatus;

const ArrivalCase kArrivalCases[] = {
    // The wait stops at tick 100, where "4" and Enter arrive, and only then
    // goes on to 40000.
    {"BlockingWaitStopsAtTheFirstHoldAndNotAtLaterOnes",
     "{enter} @100 4{enter} @40000 0{enter}",
     KeyLoop::kBlockingWaits,
     -1,
     {{"{enter}", 0, 0}, {"4", 100, 0}, {"{enter}", 100, 0}, {"0", 40000, 0}, {"{enter}", 40000, 0}},
     kExhausted,
     40000},
    // The poll that moves the clock from 4 to 5 returns nothing; the next one,
    // at tick 5, takes the key.
    {"SilentTickOfABusyPollLeavesItsKeyForTheNextPoll",
     "@5 a",
     KeyLoop::kBusyPolls,
     -1,
     {{"a", 5, 5}},
     kExhausted,
     5 + kIdle},
    {"KeyDueAtTheTickOfARetraceWaitIsTakenByThePollAfterIt",
     "@3 a",
     KeyLoop::kRetraceThenPoll,
     -1,
     {{"a", 3, 2}},
     kExhausted,
     3 + kIdle},
    // Keys held for one tick arrive together; polls that find one let no time pass.
    {"SeveralKeysHeldForOneTickArriveOnePerPoll",
     "@4 abc",
     KeyLoop::kBusyPolls,
     -1,
     {{"a", 4, 4}, {"b", 4, 0}, {"c", 4, 0}},
     kExhausted,
     4 + kIdle},
    {"UsedUpScriptEndsAfterTheIdleLimit", "a", KeyLoop::kBusyPolls, -1, {{"a", 0, 0}}, kExhausted, kIdle},
    {"UsedUpScriptWithATickLimitEndsThereCleanly", "a", KeyLoop::kBusyPolls, 500, {{"a", 0, 0}}, 0, 500},
    {"TickLimitEndsABlockingWaitOnItsWay", "@900 a", KeyLoop::kBlockingWaits, 300, {}, 0, 300},
};

INSTANTIATE_TEST_SUITE_P(Scripts, KeyArrival, ::testing::ValuesIn(kArrivalCases),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

// The menu's line read waits at tick 0; the show starts at tick 100 at level 4
// and the end screen's reply comes at tick 40000.
TEST(KeyArrivalInTheShow, MenuReplyHeldForLaterStartsTheShowThenAndTheEndScreenWaitsForItsOwn) {
  const auto run = testing::run_headless("vrkdemo", {"--keys", "{enter} @100 4{enter} @40000 0{enter}"});
  EXPECT_EQ(run.status, 0) << run.errors;
  ASSERT_FALSE(run.trace.empty());
  EXPECT_EQ(testing::trace_tick(run.trace.front()), 102);
  EXPECT_LT(testing::trace_tick(run.trace.back()), 40000);
}

// Forwards to the headless host and notes, at every poll, the clock before and
// after it, whether it found a key, and the picture as the program left it.
class PollLog : public Host {
 public:
  explicit PollLog(HeadlessHost& inner) : inner_(inner) {}
  struct Poll {
    long tick_before;
    long tick_after;
    bool found_key;
    uint32_t picture;
  };
  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    inner_.attach(screen, keys);
  }
  void wait_retrace() override { inner_.wait_retrace(); }
  void poll_keys() override {
    const long before = inner_.tick();
    const uint32_t picture = crc32(0, screen_->frame_buffer, kFrameBufferShown);
    inner_.poll_keys();
    polls.push_back({before, inner_.tick(), !keys_->empty(), picture});
  }
  void wait_key() override { inner_.wait_key(); }
  int64_t clock_hundredths() override { return inner_.clock_hundredths(); }
  void palette_written(int entry) override { inner_.palette_written(entry); }
  void screen_changed() override { inner_.screen_changed(); }
  int run_program(const std::string& path) override { return inner_.run_program(path); }

  std::vector<Poll> polls;

 private:
  HeadlessHost& inner_;
  const Screen* screen_ = nullptr;
  const KeyQueue* keys_ = nullptr;
};

// At level 3 the feedback effect draws one frame a poll without waiting. The
// poll that moves the clock from 12799 to 12800 finds nothing, its frame is
// drawn, and the next poll takes Escape: the end screen fades that frame.
TEST(KeyArrivalInTheShow, EscapeDueAfterASilentPollEndsThePartAfterThatPollsFrame) {
  const std::string directory = testing::make_temporary_directory();
  HostOptions options;
  options.program = "vrkdemo";
  options.keys = parse_key_script("{enter} 3{enter} @6300 {space} @12800 {esc} @40000 0{enter}");
  options.trace_path = directory + "/trace.txt";
  {
    HeadlessHost headless(options);
    PollLog log(headless);
    Machine pc(log, "vrkdemo", vrk::testing::kDataDir);
    int status = -1;
    try {
      run_demo(pc);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 0);

    size_t escape = 0;
    while (escape < log.polls.size() && !(log.polls[escape].found_key && log.polls[escape].tick_before >= 12800))
      ++escape;
    ASSERT_LT(escape, log.polls.size());
    ASSERT_GT(escape, 0u);
    const PollLog::Poll& silent = log.polls[escape - 1];
    EXPECT_EQ(silent.tick_before, 12799);
    EXPECT_EQ(silent.tick_after, 12800);
    EXPECT_FALSE(silent.found_key);
    EXPECT_EQ(log.polls[escape].tick_before, 12800);

    std::ifstream trace(options.trace_path);
    std::map<long, std::string> pictures;
    for (std::string line; std::getline(trace, line);) {
      std::istringstream fields(line);
      long tick = 0;
      std::string mode, scan, picture;
      fields >> tick >> mode >> scan >> picture;
      pictures[tick] = picture;
    }
    ASSERT_TRUE(pictures.count(12801));
    EXPECT_FALSE(pictures.count(12800)) << "the feedback effect waits for no retrace at level 3";
    EXPECT_EQ(pictures[12801], testing::hex8(log.polls[escape].picture));
  }
}

}  // namespace
}  // namespace vrk
