// The page's front end: the page's own script draws what this composes on
// a <canvas> at each animation frame and hands its key events here. It has
// no thread (the program gives the page its turns, see machine/inner/pause.h), so
// whoever starts the page opens and closes it through its hooks.
#pragma once

#include "platform/display/frontend.h"

const FrontEnd& CanvasFrontEnd();
