// The terminal host's key decoder: the bytes a terminal sends in raw mode
// turned into PC key texts. A plain unit that needs no terminal: any byte
// stream, split at any points, with the time each piece arrived.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyboard.hpp"
#include "host/pc_keys.hpp"

namespace vrk::terminal {

using Clock = std::chrono::steady_clock;

// A lone Escape byte is the Escape key when nothing follows it this soon;
// the bytes of one escape sequence arrive together, well within it.
constexpr auto kEscapeTimeout = std::chrono::milliseconds(30);

// Turns the bytes a terminal sends in raw mode into PC key texts: printable
// characters as themselves, Enter (CR or LF) as 13, Backspace (127 or 8) as 8,
// cursor, editing and function keys (in the usual xterm, VT220, rxvt and Linux
// console forms, with any modifiers ignored; host/pc_keys.hpp lists them) as
// extended keys with the PC's scan code. Ctrl+C is no key: it asks the program
// to end.
class KeyDecoder {
 public:
  // Bytes read at `now`.
  void feed(std::string_view bytes, Clock::time_point now);
  // At `now`, decides a pending Escape whose timeout has passed.
  void settle(Clock::time_point now);
  // When the pending Escape is decided; Clock::time_point::max() when none waits.
  Clock::time_point deadline() const;
  // The keys decoded so far, oldest first; they are removed.
  std::vector<KeyText> take_keys();
  bool interrupted() const { return interrupted_; }

 private:
  void decode(bool timed_out);
  void push_key(std::optional<PcKey> key);

  std::string pending_;
  Clock::time_point last_bytes_{};
  std::vector<KeyText> keys_;
  bool interrupted_ = false;
};

}  // namespace vrk::terminal
