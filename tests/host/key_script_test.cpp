/*
 * Checks that key scripts parse into keys, each held from a tick. `@N` sets the tick for the keys
 * after it, and braces name special keys. Extended keys come out as a zero byte then a code.
 * Malformed scripts are refused with an error that names the bad item. Formatting a parsed script
 * and parsing it again gives the same keys.
 */
#include "host/key_script.hpp"

#include <gtest/gtest.h>

namespace vrk {
namespace {

TEST(KeyScript, ItemsHoldTicksAndNamedKeys) {
  // Spaces and the newline only separate items. Keys before any `@` are held from tick 0, and one
  // `@` applies to every key after it until the next `@`.
  const auto keys = parse_key_script("{enter} @500 0{enter}\n@600 {up}x{f10}");
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0].hold_tick, 0);
  EXPECT_EQ(keys[0].key, "\r");
  EXPECT_EQ(keys[1].hold_tick, 500);
  EXPECT_EQ(keys[1].key, "0");
  EXPECT_EQ(keys[2].key, "\r");
  EXPECT_EQ(keys[3].hold_tick, 600);
  // The braces are needed because a KeyText holding a zero byte cannot be built from a C string.
  EXPECT_EQ(keys[3].key, (KeyText{'\0', 72}));
  EXPECT_EQ(keys[4].key, "x");
  EXPECT_EQ(keys[5].key, (KeyText{'\0', 68}));
}

TEST(KeyScript, NamedKeysHaveTheirPcCodes) {
  const std::vector<std::pair<std::string, KeyText>> cases = {
      {"{esc}", "\x1b"},
      {"{space}", " "},
      {"{bs}", "\b"},
      {"{tab}", "\t"},
      {"{down}", KeyText{'\0', 80}},
      {"{left}", KeyText{'\0', 75}},
      {"{right}", KeyText{'\0', 77}},
      {"{home}", KeyText{'\0', 71}},
      {"{end}", KeyText{'\0', 79}},
      {"{pgup}", KeyText{'\0', 73}},
      {"{pgdn}", KeyText{'\0', 81}},
      {"{ins}", KeyText{'\0', 82}},
      {"{del}", KeyText{'\0', 83}},
      {"{f1}", KeyText{'\0', 59}},
  };
  for (const auto& [item, key] : cases) {
    const auto keys = parse_key_script(item);
    ASSERT_EQ(keys.size(), 1u) << item;
    EXPECT_EQ(keys[0].key, key) << item;
  }
}

TEST(KeyScript, MalformedScriptsAreRefusedNamingTheItem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ab {nosuch}", "{nosuch}"}, {"{enter", "unclosed"}, {"@ 5", "\"@\""}, {"@x", "@x"},
      {"@500 a @400 b", "@400"},   {"a}", "a}"}, {"a@b", "a@b"}, {"\x01", "0x01"}, {"caf\xc3\xa9", "0xC3"},
  };
  for (const auto& [script, mention] : cases) {
    try {
      parse_key_script(script);
      ADD_FAILURE() << script << " was accepted";
    } catch (const KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(mention), std::string::npos) << error.what();
    }
  }
}

TEST(KeyScript, FormatReadsBackTheSameKeys) {
  const auto keys = parse_key_script("@3 {enter} 1{space}x @70 {esc}{up}");
  // Only ticks and keys are compared, so formatting may spell items differently as long as it
  // reads back the same.
  const auto again = parse_key_script(format_key_script(keys));
  ASSERT_EQ(again.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(again[i].hold_tick, keys[i].hold_tick);
    EXPECT_EQ(again[i].key, keys[i].key);
  }
}

}  // namespace
}  // namespace vrk
