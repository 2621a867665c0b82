// Fuzzes load_digit_glyphs with any font file, short, long or empty.
#include "common/formats.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  fuzz::FuzzMachine& m = fuzz::machine();
  m.write("fonts16a.fnt", data, size);
  static DigitGlyphs digit_glyphs;
  load_digit_glyphs(m.pc, digit_glyphs);
  return 0;
}
