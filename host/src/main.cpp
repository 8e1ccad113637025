/*
 * Hands control to the host's entry point and returns its result.
 */
#include "run.hpp"

int main(int argc, char** argv) { return korth::entry_point(argc, argv); }
