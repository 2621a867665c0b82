// The whole boundary between the emulated PC and the world outside it.
//
// The machine (common/machine) owns every piece of emulated state: the picture
// memories, the palette, the key queue. A host only shows that state, tells the
// time, hands over key presses and paces the retrace. Each host (headless,
// window, terminal) implements this interface in one file of its own; the
// programs never see anything but this header.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace vrk {

// A key as the programs see it: "" for none, one character for an ordinary key,
// two characters (code 0, then the PC scan code) for an extended key.
using KeyText = std::string;

// The PC's keyboard buffer: keys wait here in order until a poll takes them.
// Like the BIOS buffer it holds 15 keys; a key pressed while it is full is lost.
class KeyQueue {
 public:
  static constexpr size_t kCapacity = 15;

  bool push(const KeyText& key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
  }
  std::optional<KeyText> pop() {
    if (keys_.empty()) return std::nullopt;
    KeyText key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool empty() const { return keys_.empty(); }
  size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<KeyText> keys_;
};

// What the display shows, read by the host whenever it presents a picture.
// All pointers stay valid for the life of the machine.
struct Screen {
  int mode = 0;                             // 0 (80x25 text), 12 (640x480x16) or 13 (320x200x256)
  int max_scan_line = 1;                    // mode 13: 1 shows 200 rows, 3 shows rows 0..99 twice as tall
  const uint8_t* frame_buffer = nullptr;    // mode 13: 65536 bytes, bytes 0..63999 shown
  const uint8_t* pixels_640x480 = nullptr;  // mode 12: one colour index (0..15) per pixel
  const uint16_t* text_cells = nullptr;     // mode 0: 80x25 cells, character | attribute << 8
  const uint8_t* dac = nullptr;             // 256 entries of (red, green, blue), each 0..63
  const uint8_t* glyphs_8x16 = nullptr;     // the character set for the text screen, 16 bytes a glyph
};

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// The retrace rates of the two VGA timings the programs use.
constexpr double kRetraceHz70 = 70.0;  // modes 0 and 13 (the VGA's 70.086 Hz, counted as 70)
constexpr double kRetraceHz60 = 60.0;  // mode 12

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

// The entry procedure of a program: it gets the machine through the host it runs on.
class Machine;
using ProgramEntry = void (*)(Machine& machine);

// Parses the host options of the command line, builds the chosen host and the machine,
// runs `entry` and returns the exit status. `program` is the program's name ("vrkdemo").
int run_with_host(int argc, char** argv, const char* program, ProgramEntry entry);

}  // namespace vrk
