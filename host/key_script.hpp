// Keyboard scripts: the keys a headless run types, and when.
//
// Items are separated by white space and read left to right. "@N" holds the
// keys after it until the clock reaches tick N. In any other item "{name}" is a
// named key (host/pc_keys.hpp has the names) and every other printable ASCII
// character but "@" types itself: "0{enter}" is 0, Enter.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/keyboard.hpp"

namespace vrk {

struct ScriptKey {
  long hold_tick = 0;  // the key enters the queue once the clock has reached this tick
  KeyText key;
};

struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a script; a malformed one throws KeyScriptError naming the bad item.
std::vector<ScriptKey> parse_key_script(const std::string& script);

// Writes keys back as a script (for a program started by a headless run).
std::string format_key_script(const std::vector<ScriptKey>& keys);

}  // namespace vrk
