// Fuzzes load_palette_file with any file: short, long, components above 63.
#include "common/formats.hpp"
#include "fuzz_support.hpp"

// Writes each input as test.pal on the one shared fuzz machine, loads it as a palette, then traps
// if any of the 256 DAC entries reads back a component above 63.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  fuzz::FuzzMachine& m = fuzz::machine();
  m.write("test.pal", data, size);
  load_palette_file(m.pc, "test.pal");
  int red, green, blue;
  for (int i = 0; i < 256; ++i) {
    m.pc.read_dac_entry(i, red, green, blue);
    if (red > 63 || green > 63 || blue > 63) __builtin_trap();
  }
  return 0;
}
