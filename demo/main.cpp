/*
 * Entry point: passes argc, argv, the name "vrkdemo" and run_demo to run_with_host, and returns
 * its result.
 */
#include "demo/demo.hpp"
#include "host/host.hpp"

int main(int argc, char** argv) { return vrk::run_with_host(argc, argv, "vrkdemo", vrk::run_demo); }
