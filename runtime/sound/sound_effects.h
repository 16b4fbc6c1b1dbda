// Sound effects: WAV files loaded into numbered slots (0 to 4095) and played
// in up to four voices each, so that an effect can overlap itself. A voice
// handle is slot x 256 + voice. Slot numbers and handles out of range set
// error 7 and do nothing; they never end the program.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Empties the slot, then loads the file (found through the data pack like
// every loader) into it with voices (held to 1 to 4) voices. Error 3 when the
// file is missing, is not a WAV file the run-time plays, or there is no
// device; 7 for a bad slot or a sound too large to hold.
void SoundLoad(TextView name, double slot, double voices);
// Plays the slot's sound once at volume (0 to 1) and pan (-1 left to 1
// right) in its next voice: the voice played last when it is quiet, else the
// next one (stopped and restarted when it still plays). A one-voice sound
// still playing is not restarted. The voice handle, or -1.
int32_t SoundPlay(double slot, double pan, double volume);
// 1 while the voice plays.
int32_t SoundIsPlaying(double handle);
// Stops the voice and rewinds it; a voice number the slot does not have stops
// all its voices. A negative handle does nothing.
void SoundStop(double handle);
void SoundStopAll();
// The highest empty slot, or -1 with error 7 when every slot is loaded.
int32_t FindFreeSoundSlot();
