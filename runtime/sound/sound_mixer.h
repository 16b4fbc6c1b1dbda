// The voice mixer: what the audio callback adds to each block of the device's
// 16-bit stereo stream. Each voice plays its slot's converted samples once,
// with a gain per channel; the sum is rounded and held to 16 bits, so a voice
// alone comes out within one step of sample x gain.
#pragma once

#include <cstdint>

// Attenuation in hundredths of a decibel at or below this is silence.
inline constexpr int32_t kSilentAttenuation = -10000;

struct SoundVoice {
    const int16_t* samples = nullptr;  // the slot's data, interleaved when stereo
    int32_t channels = 1;              // 1 or 2
    int32_t frames = 0;
    int32_t position = 0;  // next frame to play; back to 0 at the end and on a stop
    bool playing = false;  // cleared by the mixer at the end
    bool listed = false;   // in the mixer's list of voices to visit
    float gainLeft = 0;
    float gainRight = 0;
};

// Volume 0 to 1 as an attenuation: hundredths of a percent are dropped, 1%
// and up is log10(v) x 2000, less is silence. Not-a-number counts as 0.
int32_t VolumeAttenuation(double volume);
// Pan -1 (left) to 1 (right) as hundredths of a decibel, -10000 to 10000:
// the far channel is attenuated by that much, the near one not at all.
int32_t PanValue(double pan);
// The linear gains of a voice at that attenuation and pan.
void VoiceGains(int32_t attenuation, int32_t pan, float& left, float& right);

// Adds every playing voice's next frames to stereo (frames x 2 samples,
// holding what is already there) and moves the voices on; a voice that
// reaches its end stops and rewinds.
void MixVoices(SoundVoice* const* voices, int32_t count, int16_t* stereo, int32_t frames);
