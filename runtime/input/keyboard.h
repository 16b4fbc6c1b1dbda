// The keyboard by key number, and the queue of typed characters.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Refreshes the key state from the window system (its pending events first).
// While the window has no focus every key is up. A key pressed and released
// counts as down until a key test has seen it, or through the frame after the
// press (the frame's own poll passes endOfFrame).
void PollKeyboard(bool endOfFrame = false);
// 1 while the key is down. Every 129th call since the last frame refreshes the
// keyboard first, so that a program's own "wait until released" loop ends.
int32_t KeyDown(int32_t code);
// True when any key number from 0 to 254 is down (refreshing as KeyDown does).
bool AnyKeyDown();

// The typed-character queue: 0 is ignored, 13 becomes 10, other control
// characters but 8, 9 and 10 are dropped, and at most 16 wait.
void PushTypedCharacter(int32_t character);
// The oldest waiting character, or 0.
int32_t PopTypedCharacter();
// Command: the oldest waiting character as a one-character text; empty when none waits.
BasicString TypedCharacter();
