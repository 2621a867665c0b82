// Fuzzes the terminal host's key decoder with any byte stream. The first byte
// seeds how the stream is cut: the stream is fed in pieces of 1..8 bytes, and
// the same stream fed whole must give the same keys and the same Ctrl+C.
// A second pass lets the lone-Escape timeout pass after some pieces; then
// every run must settle with nothing pending once the timeout has passed.
#include <string_view>
#include <vector>

#include "host/terminal_keys.hpp"

using vrk::KeyText;
using vrk::terminal::Clock;
using vrk::terminal::KeyDecoder;
using vrk::terminal::kEscapeTimeout;

namespace {

struct Decoded {
  std::vector<KeyText> keys;
  bool interrupted = false;
};

// Feeds `bytes` in pieces whose sizes come from `cuts`; with `pauses`, some
// pieces are followed by a pause longer than the Escape timeout.
Decoded decode(std::string_view bytes, std::string_view cuts, bool pauses) {
  KeyDecoder decoder;
  Clock::time_point now{};
  size_t cut = 0;
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char control = cuts.empty() ? 0xFF : static_cast<unsigned char>(cuts[cut++ % cuts.size()]);
    const size_t piece = cuts.empty() ? bytes.size() : 1 + control % 8;
    decoder.feed(bytes.substr(at, piece), now);
    at += piece;
    if (pauses && (control & 0x80)) {
      now += kEscapeTimeout / 2;
      decoder.settle(now);  // too early: nothing may be decided yet
      now += kEscapeTimeout;
      decoder.settle(now);
      if (decoder.deadline() != Clock::time_point::max()) __builtin_trap();
    } else {
      now += std::chrono::microseconds(100);
    }
  }
  now += kEscapeTimeout;
  decoder.settle(now);
  if (decoder.deadline() != Clock::time_point::max()) __builtin_trap();
  return {decoder.take_keys(), decoder.interrupted()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cut_bytes = 1 + data[0] % 16;
  if (size < 1 + cut_bytes) return 0;
  const std::string_view cuts(reinterpret_cast<const char*>(data + 1), cut_bytes);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + cut_bytes), size - 1 - cut_bytes);
  const Decoded whole = decode(bytes, {}, false);
  const Decoded pieces = decode(bytes, cuts, false);
  if (whole.keys != pieces.keys || whole.interrupted != pieces.interrupted) __builtin_trap();
  decode(bytes, cuts, true);
  return 0;
}
