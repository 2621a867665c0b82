/*
 * Turns a key script into a list of timed keys and writes such a list back as a script.
 * parse_key_script walks the white-space-separated items left to right, keeping a running hold
 * tick that each "@N" item raises and that every later key carries. format_key_script does the
 * reverse, writing an "@N" item only where the hold tick changes and dropping any key the script
 * grammar cannot express. Both go through the pc_keys tables: names to keys when reading, key text
 * to names when writing.
 */
#include "host/key_script.hpp"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "host/pc_keys.hpp"

namespace vrk {

std::vector<ScriptKey> parse_key_script(const std::string& script) {
  std::vector<ScriptKey> keys;
  long hold = 0;
  size_t pos = 0;
  while (pos < script.size()) {
    if (std::isspace(static_cast<unsigned char>(script[pos]))) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < script.size() && !std::isspace(static_cast<unsigned char>(script[end]))) ++end;
    const std::string_view item = std::string_view(script).substr(pos, end - pos);
    // Built only for a message.
    const size_t start = pos;
    auto where = [&] {
      return "key script item " + std::to_string(start + 1) + " \"" + std::string(item) + "\": ";
    };
    pos = end;
    // The item is never empty here, because white space was skipped and the item runs to the next
    // space. For "@500" the digits are "500" and the hold becomes 500; at most nine digits keep
    // the value inside a long, and a tick equal to the current hold is accepted.
    if (item[0] == '@') {
      const std::string_view digits = item.substr(1);
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        throw KeyScriptError(where() + "@ must be followed by a tick number");
      long tick = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), tick);
      if (tick < hold) throw KeyScriptError(where() + "hold tick is below an earlier one (" + std::to_string(hold) + ")");
      hold = tick;
      continue;
    }
    for (size_t i = 0; i < item.size(); ++i) {
      if (item[i] == '{') {
        // For "{enter}" at i = 0, close is 6 and the name is "enter"; setting i to close lets the
        // loop go on after the brace.
        const size_t close = item.find('}', i);
        if (close == std::string_view::npos) throw KeyScriptError(where() + "unclosed {");
        const std::string_view name = item.substr(i + 1, close - i - 1);
        const std::optional<PcKey> named = pc_key_by_script_name(name);
        if (!named) throw KeyScriptError(where() + "unknown key name {" + std::string(name) + "}");
        keys.push_back({hold, pc_key(*named).text()});
        i = close;
      } else if (item[i] == '}') {
        throw KeyScriptError(where() + "} without {");
      } else if (item[i] == '@') {
        throw KeyScriptError(where() + "@ starts an item that holds the keys until a tick; it is not a key");
      } else if (!std::isgraph(static_cast<unsigned char>(item[i]))) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(item[i]));
        throw KeyScriptError(where() + "character " + code + " is not a key; keys other than the printable "
                             "ASCII characters are named in {}");
      } else {
        keys.push_back({hold, KeyText(1, item[i])});
      }
    }
  }
  return keys;
}

std::string format_key_script(const std::vector<ScriptKey>& keys) {
  std::string script;
  script.reserve(keys.size() * 4);  // "x " for most keys, more for names and ticks
  // Starting below any parsed tick makes the first key always get its own @ item, even at tick 0:
  // keys a and b at 0 and c at 500 give "@0 a b @500 c".
  long hold = -1;
  for (const ScriptKey& key : keys) {
    std::string_view name;
    if (const std::optional<PcKey> typed = pc_key_by_text(key.key)) name = pc_key(*typed).script_name;
    // Braces and "@" are script syntax, so they can only be written under a name.
    const bool types_itself = key.key.size() == 1 && std::isgraph(static_cast<unsigned char>(key.key[0])) &&
                              key.key[0] != '{' && key.key[0] != '}' && key.key[0] != '@';
    // A skipped key is dropped silently, so the script can hold fewer keys than the list.
    if (name.empty() && !types_itself) continue;  // a key the grammar cannot name
    if (key.hold_tick != hold) {
      if (!script.empty()) script += ' ';
      script.append("@").append(std::to_string(key.hold_tick));
      hold = key.hold_tick;
    }
    script += ' ';
    if (name.empty())
      script += key.key;
    else
      script.append("{").append(name).append("}");
  }
  return script;
}

}  // namespace vrk
