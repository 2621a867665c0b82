// What the emulated PC needs from the world outside it.
//
// The machine (common/machine) owns every piece of emulated state: the picture
// memories, the palette, the key queue. A host only shows that state, tells the
// time, hands over key presses and paces the retrace. Each host (headless,
// window, terminal) implements this interface under host/; the machine knows
// nothing of them.
#pragma once

#include <cstdint>
#include <string>

#include "common/keyboard.hpp"
#include "common/screen.hpp"

namespace vrk {

class Host {
 public:
  virtual ~Host() = default;

  // Called once before the program starts; the host reads `screen` whenever it shows a picture
  // and puts arriving keys into `keys`.
  virtual void attach(const Screen& screen, KeyQueue& keys) = 0;
  // Returns just after the next vertical retrace has ended; the picture as it stands is shown.
  virtual void wait_retrace() = 0;
  // A poll of the keyboard: brings keys that have arrived into the queue; never blocks.
  virtual void poll_keys() = 0;
  // Blocks until the queue holds at least one key.
  virtual void wait_key() = 0;
  // Time of day in hundredths of a second since midnight.
  virtual int64_t clock_hundredths() = 0;
  // A palette entry has just been written (the window host's CPU meter watches entry 0).
  virtual void palette_written(int /*entry*/) {}
  // The display mode or the scan-line register has changed.
  virtual void screen_changed() {}
  // Runs another program of this system (an executable path) under a host of the same kind,
  // waits for it to end and returns its exit status.
  virtual int run_program(const std::string& path) = 0;
};

// Thrown to end the program (end_program, a run's tick limit, a closed window).
struct ProgramEnd {
  int status = 0;
};

}  // namespace vrk
