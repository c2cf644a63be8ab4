// The window backend (SDL2): video memory shown in a window, keys from the window's
// keyboard (window_keys.h), the beep as a square wave.
//
// With QOR_DISPLAY=window the window is the whole display: text pages are drawn with
// the 8 x 16 code page 437 font, blinking and cursor included, and graphics modes as
// their pixel surface.  With the terminal the host opens the window only while a
// graphics mode is set.
//
// The picture keeps the shape of a 4:3 monitor whatever the mode (so 640 x 350 is not
// squashed and 640 x 200 not flattened), pixels stay sharp (nearest neighbour), and
// the picture's width is a whole multiple of the mode's width whenever that still
// fills three quarters of the window's largest 4:3 rectangle.  The window can be
// resized; Alt-Enter switches full screen on and off; F12 writes the picture at the
// mode's own size as qor-shot-NNN.png into the working directory.  Closing the window
// ends the program as Esc on its main screen would (host_request_end).
//
// The window needs a display: SDL falls back to an invisible "offscreen" or "dummy"
// driver without one, and the window then refuses to open (unless SDL_VIDEODRIVER asks
// for that driver by name, as the tests do), leaving the host one sentence to say.
// Without an audio device the beep is silent, never an error.
#pragma once

#include "common/host/host.h"
#include "common/host/screen_image.h"

extern const Backend window_backend;

// Where the picture goes in a window of out_w x out_h pixels.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};
PictureRect picture_rect(int out_w, int out_h, int picture_w);

// For tests and diagnostics: whether the window is open, its size, and the frame it
// shows (read back from the renderer).
bool window_is_open();
void window_size(int* w, int* h);
ScreenImage window_frame();
