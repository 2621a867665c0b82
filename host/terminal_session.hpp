// The terminal the terminal host draws in, taken and given back: raw mode, the
// alternate screen, a descriptor of its own for frames, messages for stderr
// held while the picture is up, and the signals. On every way out (the
// program's end, Ctrl+C, a fatal error, SIGTERM, SIGHUP, a crash, an uncaught
// exception) the terminal is put back as it was; a stop from outside hands it
// back while the program is stopped. There is one terminal per process: a
// signal handler can reach nothing but the state behind these functions.
#pragma once

#include <cstddef>
#include <string>

namespace vrk::terminal {

// Whether standard input and output are both a terminal.
bool standard_streams_are_a_terminal();
// Why the programs cannot draw in this terminal (not a terminal, TERM unset
// or "dumb"); "" when they can.
std::string unusable_terminal_reason();
// Whether the terminal says it takes 24-bit colours (COLORTERM=truecolor or
// 24bit); others get the 256-colour palette.
bool has_24_bit_colour();

// Takes the terminal: its settings as they are now (read once: every way out
// puts these back), raw mode, the alternate screen with the cursor hidden
// and autowrap off, the signal handlers. False when it cannot be taken.
bool take_terminal();
// Puts the terminal back: its settings, colours, cursor and the screen it
// showed before, then the held messages. Does nothing when it is not taken.
void restore_terminal();
// Takes the terminal again after a started program or a stop had it.
void retake_terminal();
// The program went on after a stop: the terminal must be taken again.
bool continued_after_stop();

// The terminal's size in cells, and a cell's height over its width.
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  double cell_aspect = 2.0;
};
TerminalSize measure_terminal();
// The terminal was resized since the last clear_resized().
bool resized();
void clear_resized();

// Reads key bytes that are waiting, without blocking: the count read, or 0
// (or less) when none wait or the terminal is not taken.
long read_waiting_input(char* buffer, size_t size);
// Empties the wake pipe after a wake-up.
void clear_wake_ups();

// What a host waiting for a key polls: input (readable), the wake pipe
// (readable: a resize or a continue), and the frame descriptor (writable).
int input_descriptor();
int wake_descriptor();
// Frames go out through a descriptor of their own that never blocks, so a slow
// terminal (a remote one) drops frames instead of slowing the program.
int frame_descriptor();
// Whether a frame's bytes are partly written: putting the terminal back then
// first ends the escape sequence in progress.
void set_frame_cut(bool cut);

}  // namespace vrk::terminal
