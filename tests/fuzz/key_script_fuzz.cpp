// Fuzzes the key-script parser with any text: it refuses the script with a
// KeyScriptError, or what it parses formats back to a script that parses to
// the same keys at the same ticks.
#include <string>
#include <vector>

#include "host/key_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptKey> keys;
  try {
    keys = parse_key_script(script);
  } catch (const KeyScriptError&) {
    return 0;
  }
  const std::string formatted = format_key_script(keys);
  std::vector<ScriptKey> again;
  try {
    again = parse_key_script(formatted);
  } catch (const KeyScriptError&) {
    __builtin_trap();  // a formatted script must parse
  }
  if (again.size() != keys.size()) __builtin_trap();
  for (size_t i = 0; i < keys.size(); ++i)
    if (again[i].hold_tick != keys[i].hold_tick || again[i].key != keys[i].key) __builtin_trap();
  return 0;
}
