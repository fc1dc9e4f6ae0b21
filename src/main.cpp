/*
 * Starts the program through run() without any test hooks.
 */
#include "app/run.hpp"

int main(int argc, char** argv) { return kelpmoor_lib::run(argc, argv); }
