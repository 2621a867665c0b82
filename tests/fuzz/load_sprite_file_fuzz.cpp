// Fuzzes load_sprite_file with any sprite file into arrays of the two scenes'
// bounds and a small one: the first byte picks the array, the rest is the file.
// The checked sprite_image aborts on any element outside the array.
#include "common/formats.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vrk;
  if (size < 1) return 0;
  fuzz::FuzzMachine& m = fuzz::machine();
  m.write("test.spr", data + 1, size - 1);
  static const int bounds[4][2] = {{160, 200}, {80, 100}, {3, 2}, {255, 255}};
  // The arrays are made once: a load writes only the pixels its file gives.
  static SpriteImage* images[4] = {};
  SpriteImage*& image = images[data[0] % 4];
  if (!image) image = new SpriteImage(bounds[data[0] % 4][0], bounds[data[0] % 4][1]);
  load_sprite_file(m.pc, *image, "test.spr");
  return 0;
}
