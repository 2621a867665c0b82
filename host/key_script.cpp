#include "host/key_script.hpp"

#include <cctype>
#include <cstdio>
#include <optional>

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
    const std::string item = script.substr(pos, end - pos);
    // Built only for a message.
    const size_t start = pos;
    auto where = [&] { return "key script item " + std::to_string(start + 1) + " \"" + item + "\": "; };
    pos = end;
    if (item[0] == '@') {
      const std::string digits = item.substr(1);
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw KeyScriptError(where() + "@ must be followed by a tick number");
      const long tick = std::stol(digits);
      if (tick < hold) throw KeyScriptError(where() + "hold tick is below an earlier one (" + std::to_string(hold) + ")");
      hold = tick;
      continue;
    }
    for (size_t i = 0; i < item.size(); ++i) {
      if (item[i] == '{') {
        const size_t close = item.find('}', i);
        if (close == std::string::npos) throw KeyScriptError(where() + "unclosed {");
        const std::string name = item.substr(i + 1, close - i - 1);
        const std::optional<PcKey> named = pc_key_by_script_name(name);
        if (!named) throw KeyScriptError(where() + "unknown key name {" + name + "}");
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
  long hold = -1;
  for (const ScriptKey& key : keys) {
    std::string text;
    // The last named entry that types this key names it.
    for (const PcKeyEntry& entry : pc_key_table()) {
      const bool types_key = entry.character ? key.key.size() == 1 && key.key[0] == entry.character
                                             : key.key.size() == 2 && key.key[0] == '\0' &&
                                                   key.key[1] == static_cast<char>(entry.scan_code);
      if (!entry.script_name.empty() && types_key) text = "{" + std::string(entry.script_name) + "}";
    }
    if (text.empty() && key.key.size() == 1 && std::isgraph(static_cast<unsigned char>(key.key[0])) &&
        key.key[0] != '{' && key.key[0] != '}' && key.key[0] != '@')
      text = key.key;
    if (text.empty()) continue;  // a key the grammar cannot name
    if (key.hold_tick != hold) {
      if (!script.empty()) script += ' ';
      script += "@" + std::to_string(key.hold_tick);
      hold = key.hold_tick;
    }
    script += ' ' + text;
  }
  return script;
}

}  // namespace vrk
