/*
 * Hands the sectioned note viewer to the host under the name "vrknote8", returning whatever the
 * host returns.
 */
#include "host/host.hpp"
#include "note/note.hpp"

int main(int argc, char** argv) { return vrk::run_with_host(argc, argv, "vrknote8", vrk::run_sectioned_viewer); }
