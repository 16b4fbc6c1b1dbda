// The audio device and the music player of the window system. The device is
// opened once, as signed 16-bit stereo at a given rate; the music plays into
// it first, then the run-time's own mixing callback adds its voices to each
// block, holding the audio lock while it does.
#pragma once

#include <cstdint>
#include <string>

// Adds into frames interleaved stereo samples (music already in them).
using PlatformMixFunction = void (*)(int16_t* stereo, int32_t frames, void* context);

// Opens the default device (SDL_AUDIODRIVER and the like choose another).
// False, with the reason, when there is none; nothing is then left open.
bool PlatformOpenAudio(int32_t rate, PlatformMixFunction mix, void* context, std::string& reason);
// Stops the callback and closes the device, the music library and the
// audio subsystem (also when no device could be opened).
void PlatformCloseAudio();

// The lock the mixing callback holds: state it reads is changed under it.
// Recursive; without an open device it does nothing.
void PlatformLockAudio();
void PlatformUnlockAudio();

// Music: one piece at a time, played once from its start by each play.
struct PlatformMusic;
// Null, with the library's reason, when the file cannot be played.
PlatformMusic* PlatformLoadMusic(const char* path, std::string& reason);
void PlatformFreeMusic(PlatformMusic* music);
// Milliseconds; negative when the format does not tell.
double PlatformMusicLength(PlatformMusic* music);
bool PlatformPlayMusic(PlatformMusic* music, std::string& reason);
void PlatformPauseMusic(bool pause);
// 0 to 1.
void PlatformSetMusicVolume(double volume);
// True from a play until the music's end (also while paused).
bool PlatformMusicPlaying();
