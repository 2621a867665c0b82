// The whole control flow of vrkdemo: about screen, retrace-wait menu, start-up,
// the three intro parts, the nine rows of the main show and the end screen,
// which can start the note viewer before the program ends. Escape in any part
// goes to the end screen; Space skips the rest of the intro, or the running
// part of the main show.
#include <string>
#include <vector>

#include "demo/demo.hpp"

namespace vrk {

namespace {

// The about screen's lines. Lines 3-6, 8, 11-13, 17 and 18 describe this production in
// their own words, each of the length its place on the screen was made for.
const std::vector<std::string> kAboutLines = {
    "I am crazy! :)",
    "--------------",
    "This show began as a few effects, written for the fun of it.",
    "Every effect here is drawn by the program itself, byte after byte...",
    "The palette does the rest: fades, flashes and fire are all colour tricks on it.",
    "It was built to run at the full 70 frames per second of the 320x200 mode, and to look the "
    "same on every run of it.",
    "",
    "1) There is an intro by a friendly crew, a boring intro and the demo..",
    "2) Press SPACE to go to next part. Press ESCAPE to quit totally..",
    "3) In the next screen you can choose Vsync On/Off and other things too..",
    "4) This is the final version of the show. At the end you can start the electronic note, a "
    "reader with greetings, the story of the show, how each effect works, and many more pages "
    "to read...",
    "5) Plans: more effects, and faster ones. Some parts here would run quicker without the "
    "memory limits that forced them into dynamic arrays, yet they keep their 70 frames on any "
    "decent machine all the same..",
    "7) Other projects: a tracker for the sound this show does without, a font editor for the "
    "16x16 letters you will see, and a disk magazine, about all of it...",
    "",
    "I hope that it works. Press any key to go to the next screen.",
    "May the beauty be with you!",
    "Signed: the one who wrote it, thanking you for watching it to the end.",
    "To find out more about it, see the README file.",
};

const std::vector<std::string> kMenuLines = {
    "Vsync:",
    "",
    " 0) Enabled",
    " 1) Enabled with CPU Meter",
    " 2) Disabled in the most Critical Parts",
    " 3) Disabled in more Critical Parts",
    " 4) Disabled in less Critical Parts",
    " 5) Totally Disabled",
    "",
    " Choose 0 if you are running it for the 1st time.. (Just press Enter :)",
    " Choose 1 for a CPU Meter based on Rasters/Cooper",
    " Choose 2 to disable it in the most critical parts like the Rotozoomer",
    " Choose 3 to disable it in parts at least critical as Feedback",
    " Choose 4 to disable it in less Critical Parts like Plasma or Fire",
    " Choose 5 for Speed Disaster!",
    "",
    "(If it is disabled in less critical then it is in more critical too..)",
    "I put all these options because in my PC some parts slow down from 70 to 35fps..",
    "Of course I know why that happens but I didn't knew any other way to sync than wait&h3da, so...",
    "",
};

// The credit line of the end screen: 158 characters, so it fills rows 4 and 5.
const std::string kCreditLine =
    "VRK - a demo in 320x200 with 256 colours, written from scratch with its own letters, pictures "
    "and note. The README tells where it came from and how it works..";

void show_about_screen(Machine& pc) {
  pc.set_screen_mode(ScreenMode::graphics_640x480);
  for (const std::string& line : kAboutLines) pc.print_line(line);
  pc.wait_key();  // any key; it is discarded
}

void choose_vsync_level(Demo& demo) {
  demo.pc.clear_screen();
  demo.pc.set_cursor(1, 1);
  for (const std::string& line : kMenuLines) demo.pc.print_line(line);
  demo.pacing.vsync_level = demo.pc.input_integer("Choose your Destiny!", true);
}

void start_up(Demo& demo) {
  // glyph_store, work_buffer and the scratch tables start zeroed with the Demo.
  compute_squares_tables(demo);
  fill_start_up_decay_table(demo);
}

[[noreturn]] void show_end_screen(Demo& demo) {
  Machine& pc = demo.pc;
  finish_part(demo);
  // The mode changes bring back a visible palette after the fade to black.
  pc.set_screen_mode(ScreenMode::graphics_640x480);
  pc.set_screen_mode(ScreenMode::text_80x25);
  for (const std::string& line :
       {std::string("It's over!"), std::string("----------"), std::string(), kCreditLine, std::string(), std::string(),
        std::string("0. Quit to Dos"), std::string("1. Run the Note!"), std::string()})
    pc.print_line(line);
  for (;;) {
    pc.set_cursor(11, 1);
    const int16_t end_choice = pc.input_integer("Choose your Destiny", false);
    if (end_choice == 0) pc.end_program();
    if (end_choice == 1) break;
  }
  pc.run_command("vrknote.exe");
  pc.end_program();
}

using Part = PartOutcome (*)(Demo&);

constexpr Part kIntroParts[] = {run_title_intro, run_squares_intro, run_boring_intro};
constexpr Part kMainShow[] = {
    run_text_pages, run_plasma_rising_panel, run_plasma_curtain, run_plasma_deep_curtain, run_rotozoomer,
    run_fire,       run_plasma_window,       run_feedback,       run_layered_rotozoomer,
};

// Runs the intro and the main show; returns when the end screen is due.
void run_parts(Demo& demo) {
  for (Part part : kIntroParts) {
    const PartOutcome outcome = part(demo);
    if (outcome == PartOutcome::quit) return;
    if (outcome == PartOutcome::skip_to_main) break;
  }
  for (Part part : kMainShow) {
    if (part(demo) == PartOutcome::quit) return;
  }
}

}  // namespace

ShowKey poll_show_key(Demo& demo) {
  demo.last_key = demo.pc.poll_key();
  if (demo.last_key == "\x1b") return ShowKey::escape;
  if (demo.last_key == " ") return ShowKey::space;
  return ShowKey::none;
}

void finish_part(Demo& demo) {
  set_meter_grey(demo.pacing, kShowMeterGrey);
  fade_screen_out(demo.pacing);
  demo.pc.clear_screen();
}

void run_demo(Machine& pc) {
  auto demo = std::make_unique<Demo>(pc);
  show_about_screen(pc);
  choose_vsync_level(*demo);
  start_up(*demo);
  run_parts(*demo);
  show_end_screen(*demo);
}

}  // namespace vrk
