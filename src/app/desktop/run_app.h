// The program's entry: one instance per application folder, the window "main",
// the back end's set-up, then the event loop until the application quits.
#pragma once

namespace tavrilo::desktop {

// Exit codes: 0 for a normal quit and for a second launch that handed over to the
// running instance; 101 when start-up fails.
int run_app(int argc, char** argv);

}  // namespace tavrilo::desktop
