/*
 * Loads WAV files into numbered slots and starts, queries and stops their voices, whose samples
 * and voice records the audio callback also reads. Each change the callback can see happens
 * between PlatformLockAudio and PlatformUnlockAudio. A handle from SoundPlay packs slot and voice
 * as slot x 256 + voice, and SoundIsPlaying and SoundStop split it back. A voice is added to the
 * system's listed vector on its first play only, guarded by its listed flag.
 */
#include "runtime/sound/sound_effects.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/files/byte_reader.h"
#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/platform/audio_system.h"
#include "runtime/sound/sound_system.h"
#include "runtime/sound/wav_file.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_convert.h"

namespace {

constexpr int32_t kVoiceShift = 256;
// One past the largest valid handle, computed in 64 bits.
constexpr int64_t kHandleLimit = int64_t{kSoundSlots} * kVoiceShift;

// The system when it has a device, else null.
SoundSystem* Device() {
    SoundSystem* sound = Sound();
    return sound != nullptr && sound->device ? sound : nullptr;
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kSoundSlots; }

// Handles as numbers: anything outside 0 to 4096 x 256 - 1 is refused.
bool SplitHandle(double handle, int32_t& slot, int32_t& voice) {
    // Handle 1283 gives slot 1283 / 256 = 5 and voice 1283 % 256 = 3.
    const int32_t value = TruncateToInt(handle);
    if (value < 0 || value >= kHandleLimit) return false;
    slot = value / kVoiceShift;
    voice = value % kVoiceShift;
    return true;
}

void StopVoice(SoundVoice& voice) {
    voice.playing = false;
    voice.position = 0;
}

// Stops the slot's voices and takes its samples away, under the lock so
// that the callback never reads them again; they are freed after it.
std::vector<int16_t> EmptySlot(SoundSlot& slot) {
    std::vector<int16_t> samples;
    PlatformLockAudio();
    for (SoundVoice& voice : slot.voices) {
        StopVoice(voice);
        voice.samples = nullptr;
        voice.frames = 0;
    }
    slot.voiceCount = 0;
    slot.currentVoice = 0;
    // The swap moves the buffer out under the lock; the returned vector is destroyed by the caller
    // after the unlock, so the free happens outside the lock.
    samples.swap(slot.samples);
    PlatformUnlockAudio();
    return samples;
}

}  // namespace

void SoundLoad(TextView name, double slotNumber, double voices) {
    ClearLastError();
    // An out-of-range slot is reported as kErrorOutOfMemory, the same code as a failed conversion.
    const int32_t slotIndex = TruncateToInt(slotNumber);
    if (!ValidSlot(slotIndex)) {
        SetLastError(kErrorOutOfMemory);
        return;
    }
    SoundSystem* sound = Device();
    if (sound == nullptr) {
        SetLastError(kErrorNoSuchFile);  // nothing loads without a device (its slots stay empty)
        return;
    }
    BasicString resolved;
    // When the resolver does not find the file, the name itself is used as the path.
    if (!LoadWholeFile(Files().generalResolver, name, resolved, true)) resolved = StringConcat(name, "");
    SoundSlot& slot = sound->slots[slotIndex];
    // The old contents are dropped before the new file is read, so a failed load leaves the slot
    // empty.
    EmptySlot(slot);
    // A voices value of 0 or below becomes 1, and one above kMaxVoices becomes kMaxVoices.
    const int32_t count = std::clamp(TruncateToInt(voices), 1, kMaxVoices);

    FileBytes file;
    WavFormat format;
    std::vector<int16_t> samples;
    if (!ReadFileBytes(resolved, file) || !ParseWav(file.data, static_cast<size_t>(file.size), format)) {
        SetLastError(kErrorNoSuchFile);
        return;
    }
    if (!ConvertWav(file.data, format, kDeviceRate, samples)) {
        SetLastError(kErrorOutOfMemory);
        return;
    }
    // Frames count per channel: 2000 interleaved stereo samples are 1000 frames.
    const int32_t frames = static_cast<int32_t>(samples.size() / static_cast<size_t>(format.channels));
    PlatformLockAudio();
    slot.samples = std::move(samples);
    for (int32_t v = 0; v < count; ++v) {
        SoundVoice& voice = slot.voices[v];
        // Every voice points into the one sample vector; it is moved into the slot before the
        // pointers are taken so they refer to its final buffer.
        voice.samples = slot.samples.data();
        voice.channels = format.channels;
        voice.frames = frames;
    }
    slot.voiceCount = count;
    PlatformUnlockAudio();
}

int32_t SoundPlay(double slotNumber, double pan, double volume) {
    const int32_t slotIndex = TruncateToInt(slotNumber);
    if (!ValidSlot(slotIndex)) {
        SetLastError(kErrorOutOfMemory);
        return -1;
    }
    SoundSystem* sound = Device();
    if (sound == nullptr) return -1;
    SoundSlot& slot = sound->slots[slotIndex];
    float left = 0, right = 0;
    VoiceGains(VolumeAttenuation(volume), PanValue(pan), left, right);

    // The current voice is reused when idle. When it plays and the slot has more voices, the next
    // one in the ring is stopped and reused: with 3 voices and voice 2 busy, voice 0 starts again.
    // A single busy voice gives -1.
    int32_t chosen = -1;
    PlatformLockAudio();
    if (slot.voiceCount > 0) {
        chosen = slot.currentVoice;
        if (slot.voices[chosen].playing) {
            if (slot.voiceCount == 1) {
                chosen = -1;
            } else {
                chosen = (chosen + 1) % slot.voiceCount;
                StopVoice(slot.voices[chosen]);  // the oldest voice starts again
            }
        }
    }
    if (chosen >= 0) {
        slot.currentVoice = chosen;
        SoundVoice& voice = slot.voices[chosen];
        voice.gainLeft = left;
        voice.gainRight = right;
        voice.playing = true;
        if (!voice.listed) {
            voice.listed = true;
            sound->listed.push_back(&voice);
        }
    }
    PlatformUnlockAudio();
    return chosen >= 0 ? slotIndex * kVoiceShift + chosen : -1;
}

int32_t SoundIsPlaying(double handle) {
    int32_t slotIndex = 0, voice = 0;
    if (!SplitHandle(handle, slotIndex, voice)) {
        SetLastError(kErrorOutOfMemory);
        return 0;
    }
    SoundSystem* sound = Device();
    if (sound == nullptr) return 0;
    const SoundSlot& slot = sound->slots[slotIndex];
    PlatformLockAudio();
    // A voice index at or past voiceCount, as after the slot was emptied, reads as not playing.
    const bool playing = voice < slot.voiceCount && slot.voices[voice].playing;
    PlatformUnlockAudio();
    return playing ? 1 : 0;
}

void SoundStop(double handle) {
    // Negative handles, such as the -1 of a failed SoundPlay, are ignored without setting an
    // error.
    if (TruncateToInt(handle) < 0) return;
    int32_t slotIndex = 0, voice = 0;
    if (!SplitHandle(handle, slotIndex, voice)) {
        SetLastError(kErrorOutOfMemory);
        return;
    }
    SoundSystem* sound = Device();
    if (sound == nullptr) return;
    SoundSlot& slot = sound->slots[slotIndex];
    PlatformLockAudio();
    if (voice < slot.voiceCount) {
        StopVoice(slot.voices[voice]);
    } else {
        for (SoundVoice& each : slot.voices) StopVoice(each);
    }
    PlatformUnlockAudio();
}

void SoundStopAll() {
    SoundSystem* sound = Device();
    if (sound == nullptr) return;
    PlatformLockAudio();
    for (SoundSlot& slot : sound->slots) {
        for (SoundVoice& voice : slot.voices) StopVoice(voice);
    }
    PlatformUnlockAudio();
}

int32_t FindFreeSoundSlot() {
    ClearLastError();
    if (const SoundSystem* sound = Device()) {
        // Searches from the highest slot down, so the highest-numbered empty slot is returned;
        // without a device the error is set and -1 returned.
        for (int32_t slot = kSoundSlots - 1; slot >= 0; --slot) {
            if (sound->slots[slot].voiceCount <= 0) return slot;
        }
    }
    SetLastError(kErrorOutOfMemory);
    return -1;
}
