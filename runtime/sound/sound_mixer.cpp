/*
 * Turns volume and pan into linear gains per channel and mixes the playing voices into a 16-bit
 * stereo block. VolumeAttenuation and PanValue give hundredths of a decibel, and VoiceGains turns
 * them into the gainLeft and gainRight a voice carries. MixVoices adds each voice, scaled by those
 * gains, into a float sum chunk by chunk, then rounds the sum back to 16 bits.
 */
#include "runtime/sound/sound_mixer.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames mixed at a time in a float sum kept on the stack.
constexpr int32_t kChunkFrames = 256;

// Hundredths of a decibel become a linear factor: -600 gives 10^-0.3, about 0.5, and 0 gives 1.
float Gain(int32_t attenuation) {
    if (attenuation <= kSilentAttenuation) return 0;
    return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

void AddMono(const int16_t* from, int32_t count, float left, float right, float* sum) {
    for (int32_t i = 0; i < count; ++i) {
        const float sample = from[i];
        sum[2 * i] += sample * left;
        sum[2 * i + 1] += sample * right;
    }
}

void AddStereo(const int16_t* from, int32_t count, float left, float right, float* sum) {
    for (int32_t i = 0; i < count; ++i) {
        sum[2 * i] += static_cast<float>(from[2 * i]) * left;
        sum[2 * i + 1] += static_cast<float>(from[2 * i + 1]) * right;
    }
}

}  // namespace

// Example: 0.5 gives 50%, and log10(0.5) x 2000 = -602.06 is truncated to -602.
int32_t VolumeAttenuation(double volume) {
    if (std::isnan(volume)) return kSilentAttenuation;
    const int32_t percent = static_cast<int32_t>(std::clamp(volume * 100, 0.0, 100.0));
    if (percent < 1) return kSilentAttenuation;
    return static_cast<int32_t>(std::log10(percent / 100.0) * 2000);
}

int32_t PanValue(double pan) {
    if (std::isnan(pan)) return 0;
    return static_cast<int32_t>(std::clamp(pan, -1.0, 1.0) * 10000);
}

// A positive pan lowers only the left gain and a negative one only the right: pan 5000 at
// attenuation 0 gives a left gain of Gain(-5000), about 0.003, and a right gain of 1.
void VoiceGains(int32_t attenuation, int32_t pan, float& left, float& right) {
    left = Gain(attenuation - std::max(pan, 0));
    right = Gain(attenuation + std::min(pan, 0));
}

void MixVoices(SoundVoice* const* voices, int32_t count, int16_t* stereo, int32_t frames) {
    float sum[2 * kChunkFrames];
    for (int32_t done = 0; done < frames; done += kChunkFrames) {
        const int32_t chunk = std::min(kChunkFrames, frames - done);
        int16_t* out = stereo + 2 * done;
        for (int32_t i = 0; i < 2 * chunk; ++i) sum[i] = out[i];
        for (int32_t v = 0; v < count; ++v) {
            SoundVoice& voice = *voices[v];
            if (!voice.playing) continue;
            // A voice near its end adds fewer frames than the chunk holds, and the rest of the sum
            // is left as it was.
            const int32_t take = std::min(chunk, voice.frames - voice.position);
            const int16_t* from = voice.samples + int64_t{voice.position} * voice.channels;
            if (voice.channels == 2) {
                AddStereo(from, take, voice.gainLeft, voice.gainRight, sum);
            } else {
                AddMono(from, take, voice.gainLeft, voice.gainRight, sum);
            }
            voice.position += take;
            if (voice.position >= voice.frames) {
                voice.playing = false;
                voice.position = 0;
            }
        }
        for (int32_t i = 0; i < 2 * chunk; ++i) {
            // Each sum is rounded to the nearest integer and then clamped, so loud sums saturate
            // instead of wrapping.
            out[i] = static_cast<int16_t>(std::clamp(std::lrint(sum[i]), -32768L, 32767L));
        }
    }
}
