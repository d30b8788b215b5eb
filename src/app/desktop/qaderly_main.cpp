/*
 * Hands the command line to run_app() and returns its exit code.
 */
#include "app/desktop/run_app.h"

int main(int argc, char** argv) { return tavrilo::desktop::run_app(argc, argv); }
