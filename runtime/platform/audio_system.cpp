#include "runtime/platform/audio_system.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

struct PlatformMusic {
    Mix_Music* music;
};

namespace {

// About 23 ms at 22,050 Hz: short enough that a play starts without a
// noticeable delay.
constexpr int kBlockFrames = 512;

// The audio subsystem, once started, stays started until the program end,
// even when no device could be opened: stopping it waits up to 100 ms for a
// driver's device watch, which held up the program's first frames.
bool gAudioStarted = false;
bool gOpen = false;
SDL_mutex* gLock = nullptr;
PlatformMixFunction gMix = nullptr;
void* gContext = nullptr;

// Runs on the audio thread after the music library has mixed its part.
void SDLCALL PostMix(void*, Uint8* stream, int bytes) {
    SDL_LockMutex(gLock);
    if (gMix != nullptr) gMix(reinterpret_cast<int16_t*>(stream), bytes / 4, gContext);
    SDL_UnlockMutex(gLock);
}

// The sound library of the system prints its own lines on standard error
// when it finds no sound card (eight of them, for every program); the reason
// the device could not be opened is said once by the sound system instead.
// The library is loaded here first so that the window system's later load
// gets this same copy with its messages quiet.
void SilentAlsaMessages(const char*, int, const char*, int, const char*, ...) {}

void QuietSoundLibrary() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;  // no such library: nothing to quieten
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(SilentAlsaMessages);
    // The handle stays open: the handler must outlive every use of the library.
}

// Starts the audio subsystem and opens the device; false with the reason.
bool OpenDevice(int32_t rate, std::string& reason) {
    if (!gAudioStarted) {
        QuietSoundLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        gAudioStarted = true;
    }
    // The usual compressed formats; those whose decoder is missing stay unplayable.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_OPUS | MIX_INIT_MID);
    // No changes allowed: the library converts to whatever the device takes,
    // so the callback always sees the format asked for.
    if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, kBlockFrames, nullptr, 0) != 0) {
        reason = Mix_GetError();
        Mix_Quit();
        return false;
    }
    return true;
}

struct OpenRequest {
    int32_t rate;
    bool opened;
    std::string reason;
};

int SDLCALL RunOpen(void* data) {
    auto* request = static_cast<OpenRequest*>(data);
    request->reason.clear();
    request->opened = OpenDevice(request->rate, request->reason);
    return 0;
}

}  // namespace

bool PlatformOpenAudio(int32_t rate, PlatformMixFunction mix, void* context, std::string& reason) {
    if (gOpen) return true;
    gLock = SDL_CreateMutex();
    if (gLock == nullptr) {
        reason = SDL_GetError();
        return false;
    }
    // Opened on a thread of its own that ends at once: the audio drivers keep
    // thread-local state, and the leak checker of sanitizer builds crashed
    // at the process's end reading it on the main thread.
    OpenRequest request{rate, false, "no thread to open the device on"};
    SDL_Thread* opener = SDL_CreateThread(RunOpen, "audio open", &request);
    if (opener != nullptr) SDL_WaitThread(opener, nullptr);
    reason = request.reason;
    if (!request.opened) {
        SDL_DestroyMutex(gLock);
        gLock = nullptr;
        return false;
    }
    Mix_AllocateChannels(0);  // the run-time mixes its voices itself
    SDL_LockMutex(gLock);
    gMix = mix;
    gContext = context;
    SDL_UnlockMutex(gLock);
    Mix_SetPostMix(PostMix, nullptr);
    gOpen = true;
    return true;
}

void PlatformCloseAudio() {
    if (gOpen) {
        Mix_HaltMusic();
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_DestroyMutex(gLock);
        gLock = nullptr;
        gMix = nullptr;
        gContext = nullptr;
        gOpen = false;
    }
    // The audio drivers' own threads (device detection) end here, before the
    // process does.
    if (gAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gAudioStarted = false;
    }
}

void PlatformLockAudio() {
    if (gLock != nullptr) SDL_LockMutex(gLock);
}

void PlatformUnlockAudio() {
    if (gLock != nullptr) SDL_UnlockMutex(gLock);
}

PlatformMusic* PlatformLoadMusic(const char* path, std::string& reason) {
    if (!gOpen) {
        reason = "no audio device";
        return nullptr;
    }
    Mix_Music* music = Mix_LoadMUS(path);
    if (music == nullptr) {
        reason = Mix_GetError();
        return nullptr;
    }
    return new PlatformMusic{music};
}

void PlatformFreeMusic(PlatformMusic* music) {
    if (music == nullptr) return;
    Mix_FreeMusic(music->music);  // halts it first when it plays
    delete music;
}

double PlatformMusicLength(PlatformMusic* music) {
    const double seconds = music != nullptr ? Mix_MusicDuration(music->music) : -1;
    return seconds >= 0 ? seconds * 1000 : -1;
}

bool PlatformPlayMusic(PlatformMusic* music, std::string& reason) {
    if (music == nullptr || Mix_PlayMusic(music->music, 0) != 0) {
        reason = music == nullptr ? "no music" : Mix_GetError();
        return false;
    }
    return true;
}

void PlatformPauseMusic(bool pause) {
    if (!gOpen) return;
    if (pause) {
        Mix_PauseMusic();
    } else {
        Mix_ResumeMusic();
    }
}

void PlatformSetMusicVolume(double volume) {
    if (!gOpen) return;
    const double held = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0);
    Mix_VolumeMusic(static_cast<int>(std::lround(held * MIX_MAX_VOLUME)));
}

bool PlatformMusicPlaying() { return gOpen && Mix_PlayingMusic() != 0; }
