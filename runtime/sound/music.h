// Music: one file at a time (the usual music formats), found through the
// media resolver, optionally looping. Looping is kept by the frame loop:
// every max(length, 500) ms of program time the music starts again from its
// beginning, and a pause moves that time on by the time spent paused.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Stops any music, then plays the file from its start at full volume and
// resumes a paused program. Error 3 (with a log line giving the reason)
// when the file is missing or cannot be played.
void MusicPlay(TextView name, double loop);
void MusicStop();
// From the beginning again.
void MusicRestart();
// 1 pauses, 0 resumes.
void MusicPause(double flag);
// 0 to 1.
void MusicSetVolume(double volume);
// 1 while looping music is set, or while music plays before its end.
int32_t MusicIsPlaying();
// The frame loop's step: starts looping music again when its time has come.
void KeepMusicLooping();

// Movies are not played on this platform: 3, with a log line saying so (and
// 3 without it when the file cannot be found).
int32_t MoviePlay(TextView name, double loop);

// The program end's first step: the music stopped and released.
void ReleaseMusic();
