/*
 * Hands the animated note viewer to the host under the name "vrknote", returning whatever the host
 * returns.
 */
#include "host/host.hpp"
#include "note/note.hpp"

int main(int argc, char** argv) { return vrk::run_with_host(argc, argv, "vrknote", vrk::run_note_viewer); }
