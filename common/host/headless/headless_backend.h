// The headless backend: nothing is shown, keys come from the key script (QOR_KEYS or
// QOR_KEYS_FILE), snapshots go to QOR_SNAPSHOT_DIR (in a graphics mode with the
// picture, NAME.png).  Script keys are typed only when the program waits for a key,
// the way a user types in answer to a screen; a program that merely peeks at the
// keyboard sees none.  When the program waits and the script
// is used up, a snapshot "end" is taken and the program ends with status 3; a program
// that ends by itself leaves a snapshot "exit" of its last screen.
#pragma once

#include "common/host/host.h"

extern const Backend headless_backend;
