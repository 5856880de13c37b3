// The page's front end: the page's own script draws what this composes on
// a <canvas> at each animation frame and hands its key events here. There
// is no thread: the program gives the page its turns (see machine/pause.h).
#pragma once

// Makes the machine's screen the one the page's frames show.
void StartCanvas();
