/*
 * Plays one music track through the platform audio layer and keeps its loop by program time.
 * restartTime holds the loop state: 0 means no loop, a positive value is the program time of the
 * next restart, and a negative value marks a loop frozen by a pause, with pauseTime holding when
 * that pause began. KeepMusicLooping, called from the frame loop, restarts the track once that
 * time has passed.
 */
#include "runtime/sound/music.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_timer.h"
#include "runtime/platform/audio_system.h"
#include "runtime/sound/sound_system.h"
#include "runtime/values/last_error.h"

namespace {

// Music shorter than this still restarts only this often.
constexpr double kShortestLoopMs = 500;

// Null when there is no sound system; the calls then do nothing, and MusicPlay fails with a
// no-such-file error after its file check.
MusicState* Music() {
    SoundSystem* sound = Sound();
    return sound != nullptr ? &sound->music : nullptr;
}

void CloseMusic(MusicState& state) {
    // A volume of -1 matches no level from 0 to 1, so the next MusicSetVolume in that range
    // reaches the device.
    state.volume = -1;
    state.restartTime = 0;
    PlatformFreeMusic(state.music);
    state.music = nullptr;
}

void PlayFromStart(MusicState& state) {
    std::string reason;
    if (!PlatformPlayMusic(state.music, reason)) DebugLog(("Music cannot be restarted: " + reason + "\n").c_str());
}

}  // namespace

void MusicPlay(TextView name, double loop) {
    ClearLastError();
    MusicState* state = Music();
    if (state != nullptr) CloseMusic(*state);
    BasicString path;
    if (!LoadWholeFile(Files().mediaResolver, name, path, false)) {
        SetLastError(kErrorNoSuchFile);
        return;
    }
    // This reason stays when there is no sound system to load through.
    std::string reason = "there is no sound device";
    PlatformMusic* music = state != nullptr ? PlatformLoadMusic(path.text, reason) : nullptr;
    if (music == nullptr) {
        DebugLog(("Music cannot be played: " + std::string(name.text, name.length) + ": " + reason + "\n").c_str());
        SetLastError(kErrorNoSuchFile);
        return;
    }
    state->music = music;
    state->length = std::max(PlatformMusicLength(music), kShortestLoopMs);
    // A 200 ms track gets length 500, so with loop set it first restarts at now + 500 ms.
    state->restartTime = loop != 0 && !std::isnan(loop) ? ProgramTime() + state->length : 0;
    PlayFromStart(*state);
    state->volume = 1;
    PlatformSetMusicVolume(1);
    SetPaused(0);
}

void MusicStop() {
    if (MusicState* state = Music()) CloseMusic(*state);
}

void MusicRestart() {
    MusicState* state = Music();
    if (state != nullptr && state->music != nullptr) PlayFromStart(*state);
}

void MusicPause(double flag) {
    MusicState* state = Music();
    if (state == nullptr || state->music == nullptr) return;
    const double now = ProgramTime();
    if (flag != 0 && !std::isnan(flag)) {
        // Only a running loop is frozen; a second pause keeps the first pauseTime because
        // restartTime is already negative.
        if (state->restartTime > 0) {
            state->restartTime = -state->restartTime;
            state->pauseTime = now;
        }
        PlatformPauseMusic(true);
    } else {
        // Paused at 10000 ms with the restart due at 12000 and resumed at 15000, restartTime
        // becomes 12000 + 5000 = 17000.
        if (state->restartTime < 0) state->restartTime = -state->restartTime + (now - state->pauseTime);
        PlatformPauseMusic(false);
    }
}

void MusicSetVolume(double volume) {
    MusicState* state = Music();
    if (state == nullptr) return;
    const double value = std::isnan(volume) ? 0 : volume;
    if (value == state->volume) return;
    state->volume = value;
    PlatformSetMusicVolume(value);
}

int32_t MusicIsPlaying() {
    const MusicState* state = Music();
    if (state == nullptr || state->music == nullptr) return 0;
    // Looping music counts as playing even while paused or between restarts.
    if (state->restartTime != 0) return 1;
    return PlatformMusicPlaying() ? 1 : 0;
}

void KeepMusicLooping() {
    MusicState* state = Music();
    if (state == nullptr || state->music == nullptr || state->restartTime <= 0) return;
    const double now = ProgramTime();
    if (now < state->restartTime) return;
    // The next restart counts from now, not from the time that was due, so a late frame causes one
    // restart rather than several.
    state->restartTime = now + state->length;
    PlayFromStart(*state);
}

int32_t MoviePlay(TextView name, double loop) {
    (void)loop;
    BasicString path;
    if (!LoadWholeFile(Files().mediaResolver, name, path, false)) return kErrorNoSuchFile;
    DebugLog(("Movie playback is not available on this platform: " + std::string(name.text, name.length) + "\n").c_str());
    return kErrorNoSuchFile;
}

void ReleaseMusic() {
    if (MusicState* state = Music()) CloseMusic(*state);
}
