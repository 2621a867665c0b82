#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.hpp"

namespace vrk {
namespace {

TEST(RandomUnit, FirstValuesFromTheStartSeed) {
  testing::TestMachine machine;
  EXPECT_EQ(machine.pc.random_unit(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(machine.pc.random_unit(), 8949370.0f / 16777216.0f);
  EXPECT_EQ(machine.pc.random_unit(), 9722709.0f / 16777216.0f);
}

TEST(RandomUnit, ReseedMixesTheTopWordsOfTheDoubleIntoBits8To23) {
  testing::TestMachine machine;
  // 45296.78f as a double is 0x40E61E18F5C28F5C... rounded to single first:
  const float seconds = 45296.78f;
  uint64_t bits = 0;
  const double value = seconds;
  std::memcpy(&bits, &value, sizeof bits);
  const uint32_t expected = (327680u & 0xFF) | ((((bits >> 48) ^ (bits >> 32)) & 0xFFFF) << 8);
  machine.pc.reseed_random(value);
  EXPECT_EQ(machine.pc.random_seed(), expected);
  // A worked value: 1.0 is 0x3FF0000000000000, so the words 0x3FF0 and 0x0000 give 0x3FF0.
  testing::TestMachine other;
  other.pc.reseed_random(1.0);
  EXPECT_EQ(other.pc.random_seed(), 0x3FF000u);
}

}  // namespace
}  // namespace vrk
