#include "runtime/sound/sound_system.h"

#include <cstdio>
#include <string>

#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/audio_system.h"
#include "runtime/sound/music.h"

namespace {

// The audio callback: holds the audio lock.
void MixListed(int16_t* stereo, int32_t frames, void* context) {
    auto& listed = static_cast<SoundSystem*>(context)->listed;
    MixVoices(listed.data(), static_cast<int32_t>(listed.size()), stereo, frames);
    // Voices that stopped leave the list (order does not matter).
    for (size_t i = 0; i < listed.size();) {
        if (listed[i]->playing) {
            ++i;
        } else {
            listed[i]->listed = false;
            listed[i] = listed.back();
            listed.pop_back();
        }
    }
}

// The device closed, then the system with its slots freed.
void ReleaseSound() {
    SoundSystem* sound = Sound();
    if (sound == nullptr) return;
    PlatformCloseAudio();  // the callback has stopped: the slots go with the system
    delete sound;
    Host().sound = nullptr;
}

}  // namespace

SoundSystem& StartSound() {
    RuntimeHost& host = Host();
    if (host.sound == nullptr) {
        auto* sound = new SoundSystem();
        sound->listed.reserve(kSoundSlots * kMaxVoices);
        host.sound = sound;
        std::string reason;
        sound->device = PlatformOpenAudio(kDeviceRate, MixListed, sound, reason);
        // Said once on standard error, as a missing window is; the log keeps
        // the start's own lines.
        if (!sound->device) std::fprintf(stderr, "No sound device: %s\n", reason.c_str());
        SetEndStep(EndStep::MovieWindow, ReleaseMusic);
        SetEndStep(EndStep::Sound, ReleaseSound);
    }
    return *host.sound;
}

SoundSystem* Sound() { return Host().sound; }
