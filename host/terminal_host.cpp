// The terminal host: the programs in a text terminal that speaks 24-bit colour,
// for machines with no display (a server, an SSH session, a container).
//
// Pictures are drawn with upper-half-block characters, the upper pixel in the
// foreground colour and the lower in the background, scaled by area averaging
// to the largest 4:3 area of the terminal. Text screens are shown as text: mode
// 0's cells, and mode 12's picture read back as text when it holds nothing but
// printed characters. The emulated retrace keeps the VGA's schedule; at most
// every other retrace (35 times a second) the picture is redrawn, only the cells
// that changed, the whole frame built first and handed over in one write. A
// terminal that has not yet taken the last frame skips the next one, so a slow
// link costs frames, never the program's pace.
// Keys come from the terminal in raw mode. Every way out (the program's end,
// Ctrl+C, a fatal error, a signal, an uncaught exception) puts the terminal back
// as it was.
#include "host/terminal_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <unordered_map>

#include "host/options.hpp"
#include "host/recorder.hpp"

namespace vrk {

namespace terminal {

// ---------------------------------------------------------------------------
// Keys

namespace {

KeyText extended_key(int scan_code) { return KeyText{'\0', static_cast<char>(scan_code)}; }

constexpr char kEscape = 0x1B;
constexpr char kCtrlC = 0x03;

// The key of a complete CSI sequence (ESC [ parameters final), or "" for one
// that names no key the programs know.
KeyText csi_key(std::string_view parameters, char final_byte) {
  switch (final_byte) {
    case 'A':
      return extended_key(kScanUp);
    case 'B':
      return extended_key(kScanDown);
    case 'C':
      return extended_key(kScanRight);
    case 'D':
      return extended_key(kScanLeft);
    case 'H':
      return extended_key(kScanHome);
    case 'F':
      return extended_key(kScanEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return extended_key(kScanF1 + (final_byte - 'P'));  // F1..F4 with modifiers
    case 'Z':
      return extended_key(kScanShiftTab);
    case '~':
      break;
    default:
      return {};
  }
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  switch (number) {
    case 1:
    case 7:
      return extended_key(kScanHome);
    case 2:
      return extended_key(kScanInsert);
    case 3:
      return extended_key(kScanDelete);
    case 4:
    case 8:
      return extended_key(kScanEnd);
    case 5:
      return extended_key(kScanPageUp);
    case 6:
      return extended_key(kScanPageDown);
    default:
      break;
  }
  // F1..F5 are 11..15, F6..F10 are 17..21 (16 was never used).
  if (number >= 11 && number <= 15) return extended_key(kScanF1 + number - 11);
  if (number >= 17 && number <= 21) return extended_key(kScanF1 + 5 + number - 17);
  return {};
}

// The key of SS3 (ESC O) followed by one byte, the application-mode forms.
KeyText ss3_key(char final_byte) {
  if (final_byte >= 'P' && final_byte <= 'S') return extended_key(kScanF1 + (final_byte - 'P'));
  return csi_key({}, final_byte == '~' ? 0 : final_byte);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_bytes_ = now;
  decode(false);
}

void KeyDecoder::settle(Clock::time_point now) {
  if (!pending_.empty() && now - last_bytes_ >= kEscapeTimeout) decode(true);
}

Clock::time_point KeyDecoder::deadline() const {
  return pending_.empty() ? Clock::time_point::max() : last_bytes_ + kEscapeTimeout;
}

std::deque<KeyText> KeyDecoder::take_keys() {
  std::deque<KeyText> keys;
  keys.swap(keys_);
  return keys;
}

// Decodes what `pending_` holds. An Escape that may still begin a sequence
// stays pending until more bytes come or `timed_out`.
void KeyDecoder::decode(bool timed_out) {
  size_t i = 0;
  while (i < pending_.size()) {
    const unsigned char byte = static_cast<unsigned char>(pending_[i]);
    if (byte == kEscape) {
      if (i + 1 >= pending_.size()) {
        if (!timed_out) break;
        keys_.push_back("\x1b");
        ++i;
        continue;
      }
      const char introducer = pending_[i + 1];
      if (introducer == '[') {
        // ESC [ parameters (0x30..0x3F) intermediates (0x20..0x2F) final (0x40..0x7E);
        // the Linux console's F1..F5 are ESC [ [ A..E.
        if (i + 2 < pending_.size() && pending_[i + 2] == '[') {
          if (i + 3 >= pending_.size()) {
            if (!timed_out) break;
            i = pending_.size();  // an unfinished sequence is dropped
            continue;
          }
          const char letter = pending_[i + 3];
          if (letter >= 'A' && letter <= 'E') keys_.push_back(extended_key(kScanF1 + (letter - 'A')));
          i += 4;
          continue;
        }
        size_t end = i + 2;
        while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) ++end;
        if (end >= pending_.size()) {
          if (!timed_out) break;
          i = pending_.size();
          continue;
        }
        KeyText key = csi_key(std::string_view(pending_).substr(i + 2, end - i - 2), pending_[end]);
        if (!key.empty()) keys_.push_back(key);
        i = end + 1;
        continue;
      }
      if (introducer == 'O') {
        if (i + 2 >= pending_.size()) {
          if (!timed_out) break;
          i = pending_.size();
          continue;
        }
        KeyText key = ss3_key(pending_[i + 2]);
        if (!key.empty()) keys_.push_back(key);
        i += 3;
        continue;
      }
      // Escape followed by anything else: the Escape key, then that key.
      keys_.push_back("\x1b");
      ++i;
      continue;
    }
    ++i;
    if (byte == kCtrlC) {
      interrupted_ = true;
    } else if (byte == '\r' || byte == '\n') {
      keys_.push_back("\r");
    } else if (byte == 127 || byte == 8) {
      keys_.push_back("\b");
    } else if (byte < 0x80) {
      keys_.push_back(KeyText(1, static_cast<char>(byte)));
    }
    // Bytes of UTF-8 characters beyond ASCII have no PC key and are dropped.
  }
  pending_.erase(0, i);
}

// ---------------------------------------------------------------------------
// Layout and text

namespace {

uint32_t dac_rgb(const uint8_t* dac, int entry) {
  const uint8_t* c = dac + entry * 3;
  return (uint32_t{dac_to_8bit(c[0])} << 16) | (uint32_t{dac_to_8bit(c[1])} << 8) | dac_to_8bit(c[2]);
}

// The PC character set's pictures for the codes that are not printable ASCII.
constexpr std::array<char16_t, 32> kControlPictures = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};
constexpr std::array<char16_t, 128> kUpperHalf = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7', u'\u00EA', u'\u00EB',
    u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5', u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4',
    u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9', u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5',
    u'\u20A7', u'\u0192', u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB', u'\u2591', u'\u2592',
    u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556', u'\u2555', u'\u2563', u'\u2551', u'\u2557',
    u'\u255D', u'\u255C', u'\u255B', u'\u2510', u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C',
    u'\u255E', u'\u255F', u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B', u'\u256A', u'\u2518',
    u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580', u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0',
    u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4', u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6',
    u'\u03B5', u'\u2229', u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// The character codes of the 8x16 glyphs, by their 16 row bytes. Where glyphs
// look alike the printable ASCII code wins, then the lowest code.
class GlyphIndex {
 public:
  explicit GlyphIndex(const uint8_t* glyphs) {
    auto add = [&](int code) {
      index_.emplace(std::string(reinterpret_cast<const char*>(glyphs + code * 16), 16), static_cast<uint8_t>(code));
    };
    for (int code = 32; code < 127; ++code) add(code);
    for (int code = 0; code < 256; ++code) add(code);
  }
  // The code of the glyph with these rows, or -1.
  int find(const std::string& rows) const {
    const auto it = index_.find(rows);
    return it == index_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, uint8_t> index_;
};

constexpr int kVgaTextRows = 30;

bool read_vga_text(const Screen& screen, Grid& text) {
  static std::unique_ptr<GlyphIndex> index;
  static const uint8_t* indexed_glyphs = nullptr;
  if (indexed_glyphs != screen.glyphs_8x16) {
    index = std::make_unique<GlyphIndex>(screen.glyphs_8x16);
    indexed_glyphs = screen.glyphs_8x16;
  }
  text.reset(kTextColumns, kVgaTextRows);
  const uint32_t paper = dac_rgb(screen.dac, 0);
  std::string rows(16, '\0');
  for (int row = 0; row < kVgaTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      int ink = -1;
      for (int y = 0; y < 16; ++y) {
        const uint8_t* line = screen.pixels_640x480 + (row * 16 + y) * 640 + column * 8;
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x) {
          const int colour = line[x] & 15;
          if (colour == 0) continue;
          if (ink < 0) ink = colour;
          if (colour != ink) return false;  // two colours in one cell: not printed text
          bits |= static_cast<uint8_t>(0x80 >> x);
        }
        rows[static_cast<size_t>(y)] = static_cast<char>(bits);
      }
      const int code = index->find(rows);
      if (code < 0) return false;
      const char32_t glyph = pc_character(static_cast<uint8_t>(code));
      text.at(row, column) = Cell{glyph, glyph == U' ' ? paper : dac_rgb(screen.dac, ink), paper};
    }
  }
  return true;
}

bool is_blank(const Cell& cell) { return cell.glyph == U' ' && cell.paper == 0; }

}  // namespace

char32_t pc_character(uint8_t code) {
  if (code < 32) return kControlPictures[code];
  if (code == 127) return U'\u2302';
  if (code > 127) return kUpperHalf[code - 128];
  return code;
}

PictureArea fit_picture(int columns, int rows, double cell_aspect) {
  PictureArea area;
  if (columns < 1 || rows < 1) return area;
  // A pixel is one column wide and half a cell tall: its height over its
  // width is cell_aspect / 2. The picture's width over its height is 4:3.
  const double rows_for_full_width = columns / kDisplayAspect * 2.0 / cell_aspect;
  if (rows_for_full_width <= 2.0 * rows) {
    area.width = columns;
    area.height = static_cast<int>(rows_for_full_width) / 2 * 2;
  } else {
    area.height = 2 * rows;
    area.width = std::min(columns, static_cast<int>(area.height * kDisplayAspect * cell_aspect / 2.0 + 0.5));
  }
  if (area.height < 2 || area.width < 1) return PictureArea{};
  area.left = (columns - area.width) / 2;
  area.top_row = (rows - area.height / 2) / 2;
  return area;
}

bool read_screen_text(const Screen& screen, Grid& text) {
  if (screen.mode == 12) return read_vga_text(screen, text);
  if (screen.mode != 0) return false;
  text.reset(kTextColumns, kTextRows);
  for (int i = 0; i < kTextColumns * kTextRows; ++i) {
    const uint16_t cell = screen.text_cells[i];
    const char32_t glyph = pc_character(static_cast<uint8_t>(cell & 0xFF));
    const uint32_t paper = dac_rgb(screen.dac, (cell >> 12) & 0x07);  // the top bit blinks
    text.cells[static_cast<size_t>(i)] =
        Cell{glyph, glyph == U' ' ? paper : dac_rgb(screen.dac, (cell >> 8) & 0x0F), paper};
  }
  return true;
}

void Composer::compose(const Screen& screen, int columns, int rows, double cell_aspect, Grid& grid) {
  grid.reset(columns, rows);
  if (read_screen_text(screen, text_)) {
    int used_rows = text_.rows;
    while (used_rows > 0) {
      const Cell* row = &text_.at(used_rows - 1, 0);
      if (!std::all_of(row, row + text_.columns, is_blank)) break;
      --used_rows;
    }
    const int first_row = text_.rows <= rows ? 0 : std::max(0, used_rows - rows);
    const int top = text_.rows <= rows ? (rows - text_.rows) / 2 : 0;
    const int left = std::max(0, (columns - text_.columns) / 2);
    for (int r = 0; r < std::min(rows, text_.rows - first_row); ++r) {
      for (int c = 0; c < std::min(columns - left, text_.columns); ++c)
        grid.at(top + r, left + c) = text_.at(first_row + r, c);
    }
    return;
  }
  const PictureArea area = fit_picture(columns, rows, cell_aspect);
  if (area.width == 0) return;
  render_screen(screen, native_);
  scale_area_average(native_, area.width, area.height, scaled_);
  for (int r = 0; r < area.height / 2; ++r) {
    const uint32_t* upper = &scaled_.pixels[static_cast<size_t>(2 * r) * area.width];
    const uint32_t* lower = upper + area.width;
    for (int x = 0; x < area.width; ++x) {
      Cell& cell = grid.at(area.top_row + r, area.left + x);
      cell = upper[x] == lower[x] ? Cell{U' ', lower[x], lower[x]} : Cell{kUpperHalfBlock, upper[x], lower[x]};
    }
  }
}

// ---------------------------------------------------------------------------
// Output

namespace {

void append_number(std::string& out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) out.push_back(digits[--n]);
}

void append_rgb(std::string& out, uint32_t rgb) {
  append_number(out, (rgb >> 16) & 0xFF);
  out.push_back(';');
  append_number(out, (rgb >> 8) & 0xFF);
  out.push_back(';');
  append_number(out, rgb & 0xFF);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void encode_changes(const Grid& shown, const Grid& next, bool full, std::string& out) {
  int cursor_row = -1;  // where the terminal's cursor is; -1 when unknown
  int cursor_column = -1;
  bool colours_known = false;
  uint32_t ink = 0;
  uint32_t paper = 0;
  for (int row = 0; row < next.rows; ++row) {
    for (int column = 0; column < next.columns; ++column) {
      const Cell& cell = next.at(row, column);
      if (!full && cell == shown.at(row, column)) continue;
      if (row != cursor_row || column != cursor_column) {
        out += "\x1b[";
        if (row == cursor_row && column > cursor_column) {
          append_number(out, static_cast<unsigned>(column - cursor_column));
          out.push_back('C');
        } else {
          append_number(out, static_cast<unsigned>(row + 1));
          out.push_back(';');
          append_number(out, static_cast<unsigned>(column + 1));
          out.push_back('H');
        }
      }
      // A space shows only its paper.
      const bool set_ink = cell.glyph != U' ' && (!colours_known || cell.ink != ink);
      const bool set_paper = !colours_known || cell.paper != paper;
      if (set_ink || set_paper) {
        out += "\x1b[";
        if (set_ink) {
          out += "38;2;";
          append_rgb(out, cell.ink);
          if (set_paper) out.push_back(';');
          ink = cell.ink;
        }
        if (set_paper) {
          out += "48;2;";
          append_rgb(out, cell.paper);
          paper = cell.paper;
        }
        out.push_back('m');
        // Until an ink is set, the first space leaves it unknown.
        if (!colours_known && !set_ink) ink = ~0u;
        colours_known = true;
      }
      append_utf8(out, cell.glyph);
      cursor_row = row;
      cursor_column = column + 1;
      // With autowrap off the cursor stays in the last column.
      if (cursor_column >= next.columns) cursor_row = -1;
    }
  }
}

}  // namespace terminal

// ---------------------------------------------------------------------------
// The host

namespace {

using terminal::Clock;

// Raw mode and the alternate screen in, and the way back out. Leaving resets
// the colours, shows the cursor, turns autowrap back on and returns to the
// normal screen with whatever it held before.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What a signal handler needs to put the terminal back. It lives outside the
// host because a handler can reach nothing else; everything it does is
// async-signal-safe (write, tcsetattr, dup2, read, lseek, close).
struct TerminalState {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  termios original{};
  volatile sig_atomic_t active = 0;  // raw mode and the alternate screen are in force
  // While the picture is up, messages for stderr are held in memory (they would
  // land in the middle of the picture) and written out when the terminal is back.
  int terminal_stderr = -1;
  int held_messages = -1;
  int wake[2] = {-1, -1};  // a byte here wakes a host waiting for a key
  // Frames go out through a descriptor of their own that never blocks, so a
  // slow terminal (a remote one) drops frames instead of slowing the program.
  int frames = -1;
  volatile sig_atomic_t frame_cut = 0;  // a frame's bytes are partly written
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;  // the program went on after a stop
};

TerminalState state;

void write_fully(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// Writes to the terminal when it takes the bytes within about half a second;
// a stalled terminal (a frozen link, nobody reading) must not keep a program
// that is being ended from ending.
void write_patiently(const char* bytes, size_t size) {
  const int fd = state.frames >= 0 ? state.frames : state.output;
  for (int waits = 0; size > 0 && waits < 5;) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      ++waits;
    } else {
      return;
    }
  }
}

void hold_messages() {
  if (state.held_messages >= 0 || !::isatty(STDERR_FILENO)) return;
  const int held = memfd_create("held messages", MFD_CLOEXEC);
  if (held < 0) return;
  state.terminal_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (state.terminal_stderr < 0) {
    ::close(held);
    return;
  }
  std::fflush(stderr);
  ::dup2(held, STDERR_FILENO);
  state.held_messages = held;
}

void release_messages() {
  if (state.held_messages < 0) return;
  ::dup2(state.terminal_stderr, STDERR_FILENO);
  ::lseek(state.held_messages, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  // Messages are held only when stderr is a terminal, which is the one the
  // picture was on: they go out with the same patience.
  while ((n = ::read(state.held_messages, buffer, sizeof buffer)) > 0) write_patiently(buffer, static_cast<size_t>(n));
  ::close(state.held_messages);
  ::close(state.terminal_stderr);
  state.held_messages = -1;
  state.terminal_stderr = -1;
}

void restore_terminal() {
  if (state.active) {
    state.active = 0;
    // A frame cut off in an escape sequence would swallow the first bytes
    // that follow: CAN ends any sequence in progress.
    if (state.frame_cut) write_patiently("\x18", 1);
    state.frame_cut = 0;
    write_patiently(kLeaveSequence, sizeof kLeaveSequence - 1);
    ::tcsetattr(state.input, TCSANOW, &state.original);
  }
  release_messages();
}

bool enter_terminal() {
  if (::tcgetattr(state.input, &state.original) != 0) return false;
  termios raw = state.original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;  // reads never wait
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(state.input, TCSADRAIN, &raw) != 0) return false;
  state.active = 1;
  write_fully(state.output, kEnterSequence, sizeof kEnterSequence - 1);
  hold_messages();
  return true;
}

void wake_host() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(state.wake[1], &byte, 1);
}

// A signal that ends the program: the terminal goes back, then the signal
// takes its default course (the handler was installed to run once).
void on_fatal_signal(int signal_number) {
  const int saved_errno = errno;
  restore_terminal();
  ::raise(signal_number);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  state.resized = 1;
  wake_host();
  errno = saved_errno;
}

// A stop from outside (Ctrl+Z reaches the program as a key): the terminal goes
// back while the program is stopped and is taken again when it continues.
void on_stop(int) {
  const int saved_errno = errno;
  restore_terminal();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  state.continued = 1;
  wake_host();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

std::terminate_handler previous_terminate = nullptr;

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    install(signal_number, on_fatal_signal, SA_RESETHAND);
  install(SIGWINCH, on_resize, SA_RESTART);
  install(SIGTSTP, on_stop, SA_RESTART);
  install(SIGCONT, on_continue, SA_RESTART);
  std::atexit(restore_terminal);
  previous_terminate = std::set_terminate([] {
    restore_terminal();
    if (previous_terminate) previous_terminate();
    std::abort();
  });
}

// Redraws happen at most this often: every other retrace of the 70 Hz modes
// (counted at their nominal rate) and of the 60 Hz mode.
constexpr int kMaxDrawsPerSecond = 35;
constexpr int kBusyPollsPerFrame = 64;
// Status of a program ended by Ctrl+C, as a shell reports a SIGINT.
constexpr int kInterruptedStatus = 130;

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(const HostOptions& options) : options_(options) {}

  ~TerminalHost() override { restore_terminal(); }

  // With --record, every retrace also goes into the video.
  void start_recording() { recorder_ = start_recorder(options_.record, options_.program); }

  bool open() {
    if (state.wake[0] < 0 && ::pipe2(state.wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    if (state.frames < 0) {
      const char* name = ::ttyname(state.output);
      if (name) state.frames = ::open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (state.frames < 0) state.frames = state.output;  // no second opening: frames wait for the terminal
    }
    install_handlers();
    if (!enter_terminal()) return false;
    measure_terminal();
    return true;
  }

  void attach(const Screen& screen, KeyQueue& keys) override {
    screen_ = &screen;
    keys_ = &keys;
    restart_schedule();
  }

  void screen_changed() override {
    changed_ = true;
    if (screen_ && screen_->mode != schedule_.mode()) restart_schedule();
  }

  void palette_written(int) override { changed_ = true; }

  void wait_retrace() override {
    read_input();
    changed_ = true;
    const long pulse = schedule_.pulse_to_wait_for(Clock::now());
    pause_until(schedule_.pulse_end(pulse));
    reach_pulse(pulse);
    read_input();
  }

  void poll_keys() override {
    read_input();
    changed_ = true;
    long pulse = schedule_.pulse_at(Clock::now());
    // A loop that only polls for a key sleeps until the next retrace instead
    // of spinning a core.
    if (keys_->empty() && ++empty_polls_ > kBusyPollsPerFrame && pulse <= seen_pulse_) {
      pause_until(schedule_.pulse_start(seen_pulse_ + 1));
      read_input();
      pulse = seen_pulse_ + 1;
    }
    if (pulse > seen_pulse_) reach_pulse(pulse);
  }

  // Nothing changes the picture while the program waits, so the host sleeps
  // until a key, a resize or the Escape timeout, after showing the picture once.
  void wait_key() override {
    changed_ = true;
    read_input();
    while (keys_->empty()) {
      const auto now = Clock::now();
      const long pulse = schedule_.pulse_at(now);
      if (pulse > seen_pulse_) reach_pulse(pulse);
      auto wake_at = decoder_.deadline();
      if (changed_ || state.resized) wake_at = std::min(wake_at, schedule_.pulse_start(seen_pulse_ + 1));
      int timeout = -1;
      if (wake_at != Clock::time_point::max()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake_at - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
      }
      pollfd sources[3] = {{state.input, POLLIN, 0}, {state.wake[0], POLLIN, 0}, {state.frames, POLLOUT, 0}};
      ::poll(sources, send_frame() ? 2 : 3, timeout);
      read_input();
    }
  }

  int64_t clock_hundredths() override { return wall_clock_hundredths(); }

  // The started program takes the terminal over; this one gets it back after.
  int run_program(const std::string& path) override {
    HostOptions child = options_;
    child.terminal = true;
    if (recorder_) {
      child.record.pipe = recorder_->pipe_descriptor();
      child.record.start_time = recorder_->time_units();
    }
    restore_terminal();
    const int code = run_child_program(path, child);
    take_terminal_back();
    if (code == kInterruptedStatus) throw ProgramEnd{kInterruptedStatus};
    return code;
  }

 private:
  void restart_schedule() {
    schedule_.restart(screen_ ? screen_->mode : 13, Clock::now());
    seen_pulse_ = 0;
    drawn_pulse_ = -1000;
    changed_ = true;
  }

  void take_terminal_back() {
    unsent_.clear();
    unsent_from_ = 0;
    enter_terminal();
    state.continued = 0;
    ::signal(SIGTSTP, on_stop);
    measure_terminal();
  }

  void measure_terminal() {
    winsize size{};
    columns_ = 80;
    rows_ = 24;
    cell_aspect_ = 2.0;
    if (::ioctl(state.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns_ = size.ws_col;
      rows_ = size.ws_row;
      // Terminals that report their size in pixels tell the cells' true shape.
      if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
        const double aspect =
            (static_cast<double>(size.ws_ypixel) / rows_) / (static_cast<double>(size.ws_xpixel) / columns_);
        cell_aspect_ = std::clamp(aspect, 1.0, 4.0);
      }
    }
    full_redraw_ = true;
    changed_ = true;
  }

  void read_input() {
    if (state.continued) take_terminal_back();
    // Reads only what is there: after a stop the terminal may be back in its
    // own mode, where a read would wait for a whole line.
    char buffer[256];
    pollfd input{state.input, POLLIN, 0};
    while (state.active && ::poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
      const ssize_t n = ::read(state.input, buffer, sizeof buffer);
      if (n <= 0) break;
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), Clock::now());
    }
    while (::read(state.wake[0], buffer, sizeof buffer) > 0) {
    }
    decoder_.settle(Clock::now());
    for (KeyText& key : decoder_.take_keys()) keys_->push(key);  // a full buffer loses the key, as on the PC
    if (decoder_.interrupted()) throw ProgramEnd{kInterruptedStatus};
    if (state.resized) {
      state.resized = 0;
      measure_terminal();
    }
  }

  // The schedule has reached `pulse`: the picture is drawn if the last drawing
  // is old enough. A recording gets every retrace, repeating the picture for
  // the retraces the program let pass.
  void reach_pulse(long pulse) {
    if (recorder_) {
      const bool sixty_hertz = schedule_.mode() == 12;
      if (!recorded_.pixels.empty())
        for (long p = seen_pulse_ + 1; p < pulse; ++p) recorder_->retrace(recorded_, sixty_hertz);
      render_screen(*screen_, recorded_);
      recorder_->retrace(recorded_, sixty_hertz);
    }
    seen_pulse_ = pulse;
    empty_polls_ = 0;
    const double rate = schedule_.mode() == 12 ? kRetraceHz60 : kRetraceHz70;
    const long pulses_between_draws = static_cast<long>((rate + kMaxDrawsPerSecond - 1) / kMaxDrawsPerSecond);
    if (pulse - drawn_pulse_ < pulses_between_draws) return;
    if (changed_ || full_redraw_) draw();
    drawn_pulse_ = pulse;
    if (report_) report();
  }

  // Composes and sends a frame, unless the terminal has not yet taken the
  // last one: that frame is dropped, and the next one shows the picture.
  void draw() {
    if (!send_frame()) {
      ++frames_dropped_;
      return;
    }
    changed_ = false;
    composer_.compose(*screen_, columns_, rows_, cell_aspect_, next_);
    if (shown_.columns != next_.columns || shown_.rows != next_.rows) {
      shown_.reset(next_.columns, next_.rows);
      full_redraw_ = true;
    }
    output_.clear();
    terminal::encode_changes(shown_, next_, full_redraw_, output_);
    full_redraw_ = false;
    std::swap(shown_, next_);
    if (output_.empty()) return;
    ++frames_sent_;
    std::swap(output_, unsent_);
    unsent_from_ = 0;
    send_frame();
  }

  // Sleeps until `deadline`, meanwhile handing the terminal the rest of the
  // frame as fast as it takes it.
  void pause_until(Clock::time_point deadline) {
    while (!send_frame()) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return;
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
      pollfd terminal{state.frames, POLLOUT, 0};
      ::ppoll(&terminal, 1, &wait, nullptr);
    }
    std::this_thread::sleep_until(deadline);
  }

  // Writes what the terminal takes of the frame in progress; true when all of
  // it has gone.
  bool send_frame() {
    while (unsent_from_ < unsent_.size()) {
      const ssize_t n = ::write(state.frames, unsent_.data() + unsent_from_, unsent_.size() - unsent_from_);
      if (n > 0) {
        unsent_from_ += static_cast<size_t>(n);
        bytes_sent_ += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        break;
      } else {
        unsent_from_ = unsent_.size();  // the terminal is gone; nothing more to send
      }
    }
    state.frame_cut = unsent_from_ < unsent_.size();
    return !state.frame_cut;
  }

  // With VRK_TERMINAL_REPORT set, one line a second on stderr: the frames
  // sent to the terminal and dropped while it was busy, and the bytes sent.
  void report() {
    const auto now = Clock::now();
    if (now - last_report_ < std::chrono::seconds(1)) return;
    last_report_ = now;
    std::fprintf(stderr, "%s: terminal: %.3f s, %ld frames sent, %ld dropped, %lld bytes\n", options_.program.c_str(),
                 std::chrono::duration<double>(now.time_since_epoch()).count(), frames_sent_, frames_dropped_,
                 bytes_sent_);
    std::fflush(stderr);
  }

  HostOptions options_;
  bool report_ = std::getenv("VRK_TERMINAL_REPORT") != nullptr;
  Clock::time_point last_report_{};
  long frames_sent_ = 0;
  long frames_dropped_ = 0;
  long long bytes_sent_ = 0;
  const Screen* screen_ = nullptr;
  KeyQueue* keys_ = nullptr;
  RetraceSchedule schedule_;
  long seen_pulse_ = 0;
  long drawn_pulse_ = -1000;
  int empty_polls_ = 0;
  bool changed_ = true;  // the program may have changed the picture since the last drawing
  bool full_redraw_ = true;
  int columns_ = 80;
  int rows_ = 24;
  double cell_aspect_ = 2.0;
  terminal::KeyDecoder decoder_;
  terminal::Composer composer_;
  terminal::Grid shown_;
  terminal::Grid next_;
  std::string output_;
  std::string unsent_;  // the frame being sent, from unsent_from_ on
  size_t unsent_from_ = 0;
  std::unique_ptr<Recorder> recorder_;
  RgbImage recorded_;
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(const HostOptions& options) {
  if (!::isatty(state.input) || !::isatty(state.output)) return nullptr;
  auto host = std::make_unique<TerminalHost>(options);
  host->start_recording();  // before the terminal is taken, so that its complaints show plainly
  if (!host->open()) return nullptr;
  return host;
}

}  // namespace vrk
