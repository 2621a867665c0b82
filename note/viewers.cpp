// The two note viewers over one set of procedures.
//
// vrknote asks for its retrace-wait level, opens the white bar frame and flies
// page 1 of section 1 in from the right: the ten rows sweep in, overshoot and
// bounce to rest while the page number rises into its box and the bar grows.
// Page keys throw the page off one side and bring the next in from the other;
// "q" bounces the menu page in, where a digit starts a section and "6" closes
// the frame and ends. vrknote8 chooses its section in a text menu first and
// draws every page at rest over the last one.
#include <memory>
#include <string>

#include "note/menu_page.hpp"
#include "note/note.hpp"

namespace vrk {

namespace {

constexpr int kRows = 10;
constexpr int kCells = 20;
constexpr int16_t kMeterGrey = 0;  // colour 0 is black while the viewers wait

const char* const kVsyncPrompt =
    "Vsync: 0) Enabled  -  1) enabled with CPU Meter  -  2) Partially disabled  -  3)Disabled totally "
    "(Choose enabled if you run it for the 1st time.. choose then disabled to read fast the messages..)";

constexpr int kMenuFlyInFrames = 330;
constexpr int kMenuFlyOutFrames = 200;

void discard_keys(Machine& pc) {
  while (!pc.poll_key().empty()) {
  }
}

void start_section(Note& note) {
  reset_section_table(note);
  render_page_number(note, note.current_section, 0);
  render_page_number(note, note.current_section, 1);
}

void set_glide(MotionObject& object, int16_t screen, float pos, float vel, float acc) {
  object.screen = screen;
  object.pos = pos;
  object.vel = vel;
  object.acc = acc;
}

// The shown rows accelerate off the screen in the direction of the turn while
// the current-page box falls away (and, on the way to the menu, the page-count
// box four times slower).
void fly_out_page(Note& note) {
  if (note.request == kMenuRequest) note.bar_target = -1;
  for (int r = 1; r <= kRows; ++r) {
    note.motion[r].acc = store_float(static_cast<double>(0.2f) * note.turn_direction);
    note.motion[r].vel = 0;
  }
  set_glide(note.motion[kPageBox], 162, 162, -0.1f, 0.1f);
  set_glide(note.motion[kCountBox], 162, 162, -0.025f, 0.025f);
  // A 16-bit product, as the rest of the viewer's integer arithmetic.
  while (wrap16(note.motion[1].screen * note.turn_direction) < 320) {
    step_bar(note);
    glide_step(note, kPageBox);
    draw_number_box(note, kPageBox);
    if (note.request == kMenuRequest) {
      glide_step(note, kCountBox);
      draw_number_box(note, kCountBox);
    }
    for (int r = 1; r <= kRows; ++r) {
      glide_step(note, r);
      draw_text_row(note, note.motion[r].screen, static_cast<int16_t>(r), 1, kCells, note.row_colour[r]);
    }
    metered_frame_wait(note.pacing, kNoteWaitThreshold, kMeterGrey);
  }
  set_colour0_grey(note.pc(), 0);
}

}  // namespace

// The current-page box starts below the screen, rising; the page-count box
// was placed by the page show when it still has to arrive.
void start_fly_in_boxes(Note& note) {
  // -5.7999969, not -5.8: with it the box stops at exactly 162 in frame 60.
  set_glide(note.motion[kPageBox], 327, 327.2f, -5.7999969f, 0.1f);
}

void draw_fly_in_frame(Note& note) {
  step_bar(note);
  note.frame_counter = wrap16(note.frame_counter + 1);
  MotionObject& page_box = note.motion[kPageBox];
  if (page_box.vel >= 0) {
    page_box.acc = 0;  // at rest: the box is no longer drawn
    page_box.vel = 0;
  } else {
    glide_step(note, kPageBox);
    draw_number_box(note, kPageBox);
  }
  if (note.total_box_settled != 1) {
    MotionObject& count_box = note.motion[kCountBox];
    if (count_box.vel >= 0) {
      count_box.acc = 0;
      count_box.vel = 0;
      note.total_box_settled = 1;
    }
    glide_step(note, kCountBox);
    draw_number_box(note, kCountBox);
  }
  for (int r = 1; r <= kRows; ++r) {
    bounce_step(note, r);
    draw_text_row(note, note.motion[r].screen, static_cast<int16_t>(r), 1, kCells, note.row_colour[r]);
  }
}

namespace {

// The new page's rows fly in from the side opposite to the turn in a style
// drawn at random, while the page box rises from below the screen.
void fly_in_page(Note& note, int16_t section) {
  note.page_in_style = static_cast<int16_t>(floor_int(note.pc().random_unit() * 5.0 + 1));
  const int frames = launch_rows_flying_in(note, note.page_in_style);
  note.bounced = 0;
  note.frame_counter = 0;
  render_page_number(note, section, 0);
  start_fly_in_boxes(note);
  while (note.frame_counter < frames) {
    draw_fly_in_frame(note);
    metered_frame_wait(note.pacing, kNoteWaitThreshold, kMeterGrey);
  }
}

// One page show of vrknote. Returns true when the shown page has flown out on
// the way to the section menu.
bool show_page(Note& note) {
  const int16_t section = note.current_section;
  note.bar_target = page_bar_target(note, section);
  if (note.total_box_settled != 1) set_glide(note.motion[kCountBox], 450, 450, -7.64f, 0.1f);
  if (note.total_box_settled != 0) {
    fly_out_page(note);
    if (note.request == kMenuRequest) return true;
  }
  load_note_page(note, section);
  load_row_colours(note, section);
  fly_in_page(note, section);
  set_colour0_grey(note.pc(), 0);
  discard_keys(note.pc());  // keys typed during the animation do not act
  return false;
}

// Polls until a key starts a page show (it returns) or ends the program.
void read_page_key(Note& note) {
  Machine& pc = note.pc();
  const int16_t s = note.current_section;
  for (;;) {
    note.request = pc.poll_key();
    if (note.request.empty()) note.request = " ";
    Section& section = note.section_table[s];
    const KeyText& key = note.request;
    if (key == "." || key == ">") {
      section.current_page = wrap16(section.current_page - 1);
      if (section.current_page <= 0) {
        section.current_page = 1;
        note.request = "";
        continue;
      }
      note.turn_direction = 1;
      note.request = pc.poll_key();
      return;
    }
    if (key == "," || key == "<") {
      section.current_page = wrap16(section.current_page + 1);
      if (section.current_page == section.page_count + 1) {
        section.current_page = section.page_count;
        note.request = "";
        continue;
      }
      note.turn_direction = -1;
      note.request = pc.poll_key();
      return;
    }
    const int code = static_cast<unsigned char>(key[0]);
    if (code >= '0' && code <= '9') {
      const float fraction = code == '0' ? 1.0f : store_float((code - 49) / 9.0);
      const int16_t old = section.current_page;
      section.current_page = round16(section.page_count * static_cast<double>(fraction));
      if (section.current_page == 0) section.current_page = 1;
      if (section.current_page == old) {
        // The next key is taken and dropped before polling again.
        note.request = pc.poll_key();
        continue;
      }
      note.turn_direction = section.current_page < old ? 1 : -1;
      note.request = pc.poll_key();
      return;
    }
    if (key == "q" || key == "Q") {
      note.request = kMenuRequest;
      return;
    }
    if (key == "x" || key == "X") pc.end_program();
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
}

// The bar is wiped, the menu page bounces in row by row from alternating
// sides, a digit is awaited and the rows glide apart again. "6" closes the
// frame and ends the program; "1" to "5" return to start that section.
void show_section_menu(Note& note) {
  Machine& pc = note.pc();
  for (int r = 1; r <= kRows; ++r)
    note.row_colour[r] = static_cast<int16_t>(16 * kMenuRowBands[static_cast<size_t>(r - 1)]);
  note.section_table[1] = Section{1.0f, 1, 1};  // so that the next load reads the menu record
  while (note.bar_pos >= 0) {
    pc.draw_line(82 + note.bar_pos, 175, 82 + note.bar_pos, 180, 0);
    note.bar_pos = wrap16(note.bar_pos - 1);
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
  note.bar_target = 0;
  note.bar_pos = 0;
  load_note_page(note, 1);

  note.turn_direction = 1;
  for (int r = 1; r <= kRows; ++r) {
    note.turn_direction = wrap16(-note.turn_direction);
    MotionObject& row = note.motion[r];
    row.screen = wrap16((100 * r + 320) * note.turn_direction);
    row.pos = row.screen;
    row.push = 0;
    row.vel = static_cast<float>(-13 * note.turn_direction);
    row.gain = 0.15f;
    row.rebound = 8.0f;
    row.armed = wrap16(-note.turn_direction);
    row.scale = 1.5f;
  }
  note.bounced = 0;
  for (int frame = 1; frame <= kMenuFlyInFrames; ++frame) {
    for (int r = 1; r <= kRows; ++r) {
      bounce_step(note, r);
      draw_text_row(note, note.motion[r].screen, static_cast<int16_t>(r), 1, kCells, note.row_colour[r]);
    }
    metered_frame_wait(note.pacing, kNoteWaitThreshold, kMeterGrey);
  }
  discard_keys(pc);
  set_colour0_grey(pc, 0);

  for (;;) {
    note.request = pc.poll_key();
    if (note.request.empty()) note.request = " ";
    if (note.request[0] >= '1' && note.request[0] <= '6') break;
    frame_wait(note.pacing, kNoteWaitThreshold);
  }
  note.current_section = static_cast<int16_t>(note.request[0] - '0');
  note.request = pc.poll_key();

  note.turn_direction = 1;
  for (int r = 1; r <= kRows; ++r) {
    note.turn_direction = wrap16(-note.turn_direction);
    note.motion[r].vel = static_cast<float>(-7 * note.turn_direction);
    note.motion[r].acc = store_float(static_cast<double>(0.2f) * note.turn_direction);
  }
  note.bounced = 0;
  for (int frame = 1; frame <= kMenuFlyOutFrames; ++frame) {
    for (int r = 1; r <= kRows; ++r) {
      glide_step(note, r);
      draw_text_row(note, note.motion[r].screen, static_cast<int16_t>(r), 1, kCells, note.row_colour[r]);
    }
    metered_frame_wait(note.pacing, kNoteWaitThreshold, kMeterGrey);
  }
  discard_keys(pc);
  set_colour0_grey(pc, 0);

  if (note.current_section == 6) {
    close_bar_frame(note);
    pc.end_program();
  }
}

}  // namespace

void run_note_viewer(Note& note) {
  Machine& pc = note.pc();
  pc.reseed_random(pc.timer_seconds());
  pc.clear_screen();
  pc.set_cursor(5, 1);
  note.pacing.vsync_level = pc.input_integer(kVsyncPrompt, true);
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  setup_note_palette(note);
  open_bar_frame(note);
  note.current_section = 1;
  for (;;) {
    start_section(note);
    note.total_box_settled = 0;
    note.turn_direction = -1;
    while (!show_page(note)) read_page_key(note);
    show_section_menu(note);
  }
}

void run_sectioned_viewer(Note& note) {
  Machine& pc = note.pc();
  pc.clear_screen();
  pc.set_cursor(5, 1);
  for (const char* line : {"Select Section:", "", "1.Help", "2.History", "3.Tech", "4.Greets", "5.Other", "",
                           "With X you can exit to DOS. Use <>", ""})
    pc.print_line(line);
  // The answer indexes section_table (1..5): any other number is asked again.
  do {
    note.current_section = pc.input_integer("Choose your destiny:", true);
  } while (note.current_section < 1 || note.current_section > kSections);
  pc.set_screen_mode(ScreenMode::graphics_320x200);
  setup_note_palette(note);
  open_bar_frame(note);
  start_section(note);
  const int16_t section = note.current_section;
  for (;;) {
    note.bar_target = page_bar_target(note, section);
    load_note_page(note, section);
    load_row_colours(note, section);
    render_page_number(note, section, 0);
    note.motion[kPageBox].screen = 162;
    draw_number_box(note, kPageBox);
    note.motion[kCountBox].screen = 160;
    draw_number_box(note, kCountBox);
    for (int r = 1; r <= kRows; ++r) draw_text_row(note, 0, static_cast<int16_t>(r), 1, kCells, note.row_colour[r]);
    discard_keys(pc);
    read_page_key(note);
  }
}

void run_note_viewer(Machine& pc) {
  auto note = std::make_unique<Note>(pc);
  run_note_viewer(*note);
}

void run_sectioned_viewer(Machine& pc) {
  auto note = std::make_unique<Note>(pc);
  run_sectioned_viewer(*note);
}

}  // namespace vrk
