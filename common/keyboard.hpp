// The PC's keyboard as the programs see it: key texts, and the buffer they
// wait in until a poll takes them.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace vrk {

// A key as the programs see it: "" for none, one character for an ordinary key,
// two characters (code 0, then the PC scan code) for an extended key.
using KeyText = std::string;

// The PC's keyboard buffer: keys wait here in order until a poll takes them.
// Like the BIOS buffer it holds 15 keys; a key pressed while it is full is lost.
class KeyQueue {
 public:
  static constexpr size_t kCapacity = 15;

  bool push(const KeyText& key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
  }
  std::optional<KeyText> pop() {
    if (keys_.empty()) return std::nullopt;
    KeyText key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<KeyText> keys_;
};

}  // namespace vrk
