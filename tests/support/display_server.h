// An X server of the test program's own: Xvfb on a free display number, with
// software OpenGL, started before the tests run and stopped after them.
#pragma once

#include <string>

// Starts Xvfb (1280 x 1024, 24 bits), sets DISPLAY for this process and its
// children, and asks Mesa for its software rasteriser. False with a reason
// when no server could be started.
bool StartDisplayServer(std::string& error);
void StopDisplayServer();
