// A small note document, font and colour file for the viewers' tests, and a
// host that drives a viewer in process: it types the next key of a script
// whenever the viewer sits waiting for one and records the viewer's state at
// every retrace.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "note/note.hpp"
#include "support/test_support.hpp"

namespace vrk::note_testing {

// Section s lies in the fixture document where section_table puts it.
constexpr long kFirstPagePos[6] = {0, 238, 1878, 115333, 17134, 172259};
constexpr int kPageCount[6] = {0, 7, 66, 246, 426, 248};
constexpr int kMenuSlots = 3;

// Glyph slots of page p of section s: 1..28, so every section fits before the next.
inline int fixture_slots(int s, int p) { return 1 + (p + s) % 28; }
// Glyph code of slot k of a fixture page: 1..127.
inline int fixture_code(int s, int p, int k) { return 1 + (s * 31 + p * 7 + k) % 127; }
// Colour band of row k of a fixture page.
inline int fixture_band(int s, int p, int k) { return (s + p + k) % 7; }
// Font byte at 0-based offset o of glyph g: the glyph's code at its first pixel.
inline uint8_t fixture_font_byte(int g, int o) { return static_cast<uint8_t>((g + o) & 0xFF); }

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends a record at 1-based position `position` (growing the file as needed).
inline long put_record(std::vector<uint8_t>& file, long position, const std::vector<int>& codes,
                       const std::vector<int>& cells) {
  const size_t end = static_cast<size_t>(position - 1 + 1 + static_cast<long>(codes.size()) + 200);
  if (file.size() < end) file.resize(end, 0);
  size_t at = static_cast<size_t>(position - 1);
  file[at++] = static_cast<uint8_t>(codes.size());
  for (int c : codes) file[at++] = static_cast<uint8_t>(c);
  for (int v : cells) file[at++] = static_cast<uint8_t>(v);
  return static_cast<long>(end) + 1;
}

// The fixture's fonts16a.fnt: glyphs 0..127.
inline std::vector<uint8_t> fixture_font() {
  std::vector<uint8_t> font(128 * 256);
  for (int g = 0; g < 128; ++g)
    for (int o = 0; o < 256; ++o) font[static_cast<size_t>(g * 256 + o)] = fixture_font_byte(g, o);
  return font;
}

// Builds the fixture files once per test run and returns their directory.
inline const std::string& fixture_directory() {
  static const std::string directory = [] {
    const std::string dir = testing::make_temporary_directory();
    write_file(dir + "/fonts16a.fnt", fixture_font());

    std::vector<uint8_t> document;
    std::vector<int> menu_cells(200);
    for (int n = 0; n < 200; ++n) menu_cells[static_cast<size_t>(n)] = 1 + n % kMenuSlots;
    put_record(document, 1, {10, 20, 30}, menu_cells);
    for (int s = 1; s <= 5; ++s) {
      long position = kFirstPagePos[s];
      for (int p = 1; p <= kPageCount[s]; ++p) {
        const int slots = fixture_slots(s, p);
        std::vector<int> codes, cells;
        for (int k = 1; k <= slots; ++k) codes.push_back(fixture_code(s, p, k));
        for (int n = 0; n < 200; ++n) cells.push_back(1 + (n + p) % slots);
        position = put_record(document, position, codes, cells);
      }
    }
    write_file(dir + "/vrknote.dat", document);

    std::vector<uint8_t> colours;
    for (int s = 1; s <= 5; ++s)
      for (int p = 1; p <= kPageCount[s]; ++p)
        for (int k = 1; k <= 10; ++k) colours.push_back(static_cast<uint8_t>(fixture_band(s, p, k)));
    write_file(dir + "/tcolours.dat", colours);
    return dir;
  }();
  return directory;
}

// What the viewer showed at one retrace.
struct Snapshot {
  int retrace = 0;
  bool fly_in_frame = false;  // the retrace that ends a frame of a page's fly-in
  int16_t frame_counter = 0;
  int16_t section = 0;
  int16_t page = 0;
  int16_t turn_direction = 0;
  int16_t bar_pos = 0;
  int16_t bar_target = 0;
  int16_t total_box_settled = 0;
  int16_t bounced = 0;
  bool in_menu = false;  // entry 1 of the section table points at the menu record
  int16_t screen[13] = {};
  float vel[13] = {};
};

constexpr int kScriptDone = 5;  // the viewer waited for a key and the script had none left
constexpr int kTooLong = 6;

class ReaderHost : public testing::TestHost {
 public:
  void wait_retrace() override {
    TestHost::wait_retrace();
    record();
    if (each_retrace) each_retrace(*this);
    type_when_waiting();
    if (retraces > retrace_limit) throw ProgramEnd{kTooLong};
  }
  // At levels that never wait, the viewer polls with no retrace in between.
  void poll_keys() override {
    type_when_waiting();
    TestHost::poll_keys();
  }

  const Note* note = nullptr;
  std::deque<KeyText> script;  // typed one at a time whenever the viewer waits for a key
  std::vector<int> typed_at;   // the retraces at which the script's keys were typed
  std::vector<Snapshot> snapshots;
  std::function<void(ReaderHost&)> each_retrace;
  int retrace_limit = 400000;

 private:
  // The viewer sets request to " " when a poll finds no key to act on.
  void type_when_waiting() {
    if (note == nullptr || note->request != " " || !to_type.empty()) return;
    if (script.empty()) throw ProgramEnd{kScriptDone};
    typed_at.push_back(retraces);
    type({script.front()});
    script.pop_front();
  }

  void record() {
    if (note == nullptr) return;
    Snapshot shot;
    shot.retrace = retraces;
    shot.frame_counter = note->frame_counter;
    shot.fly_in_frame =
        snapshots.empty() ? note->frame_counter != 0 : note->frame_counter != snapshots.back().frame_counter;
    shot.section = note->current_section;
    if (shot.section >= 1 && shot.section <= 5) shot.page = note->section_table[shot.section].current_page;
    shot.turn_direction = note->turn_direction;
    shot.bar_pos = note->bar_pos;
    shot.bar_target = note->bar_target;
    shot.total_box_settled = note->total_box_settled;
    shot.bounced = note->bounced;
    shot.in_menu = note->section_table[1].first_page_pos == 1.0f;
    for (int o = 1; o <= 12; ++o) {
      shot.screen[o] = note->motion[o].screen;
      shot.vel[o] = note->motion[o].vel;
    }
    snapshots.push_back(shot);
  }
};

// One viewer on its own machine, reading the fixture (or another directory).
struct Reader {
  explicit Reader(const std::string& data_directory = fixture_directory())
      : pc(host, "vrknote", data_directory), note(std::make_unique<Note>(pc)) {
    host.note = note.get();
  }
  // Types the prompt's answer, then runs the viewer with `keys` typed as it waits.
  int run(void (*entry)(Note&), const std::string& answer, const std::vector<KeyText>& keys) {
    std::vector<KeyText> typed;
    for (char c : answer) typed.push_back(std::string(1, c));
    typed.push_back("\r");
    if (!answer.empty()) host.type(typed);
    host.script.assign(keys.begin(), keys.end());
    try {
      entry(*note);
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }

  ReaderHost host;
  Machine pc;
  std::unique_ptr<Note> note;
};

// The three digits a number box shows, read from the picture: each digit's
// first pixel holds its glyph code (62 for 0, 53..61 for 1..9) over the box's colour base.
inline std::string box_digits(const Machine& pc, int left, int screen, int colour_base) {
  std::string digits;
  for (int k = 0; k < 3; ++k) {
    const int code = pc.read_pixel(left + 1 + 16 * k, screen + 9) - colour_base;
    digits += code == 62 ? '0' : (code >= 53 && code <= 61 ? static_cast<char>('1' + code - 53) : '?');
  }
  return digits;
}

// The snapshots of each fly-in, in order.
inline std::vector<std::vector<Snapshot>> fly_ins(const std::vector<Snapshot>& snapshots) {
  std::vector<std::vector<Snapshot>> out;
  for (const Snapshot& s : snapshots) {
    if (!s.fly_in_frame) continue;
    if (s.frame_counter == 1) out.emplace_back();
    if (!out.empty()) out.back().push_back(s);
  }
  return out;
}

}  // namespace vrk::note_testing
