// The sound system: the audio device (22,050 Hz, 16-bit stereo), the table
// of 4096 sound slots and the music state, made by the program start after
// the window. Without a device every command fails quietly with its failure
// value; sound never ends the program.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/sound/sound_mixer.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kSoundSlots = 4096;
inline constexpr int32_t kMaxVoices = 4;
inline constexpr int32_t kDeviceRate = 22050;

struct PlatformMusic;

struct SoundSlot {
    int32_t currentVoice = 0;  // the voice played last
    std::vector<int16_t> samples;  // at the device's rate; the voices share them
    SoundVoice voices[kMaxVoices];
    int32_t voiceCount = 0;  // 0: empty
};

struct MusicState {
    PlatformMusic* music = nullptr;
    double length = 0;       // ms between restarts: the music's length, at least 500
    double restartTime = 0;  // program time of the next restart; 0 none; negative while paused
    double pauseTime = 0;    // program time of the pause
    double volume = -1;      // last volume set; -1: none since the last stop
};

struct SoundSystem {
    bool device = false;
    SoundSlot slots[kSoundSlots];
    // The voices the audio callback visits: a voice joins when it is played and
    // leaves at the callback after it stopped. Room for every voice is kept,
    // so the callback never allocates.
    std::vector<SoundVoice*> listed;
    MusicState music;
};

// Makes the sound system with its slots, opens the device (saying why on
// standard error when there is none) and fills the end steps of the music
// and of the sound.
SoundSystem& StartSound();
// The sound system, or null before the program start made it.
SoundSystem* Sound();
