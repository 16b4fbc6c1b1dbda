/*
 * Maps the window system's (SDL2) mouse, cursor, text-input and joystick calls onto the platform's
 * plain types. PlatformInputStart brings up the joystick subsystem once and sets gInputStarted,
 * which the joystick count and open calls check before they touch SDL. An opened joystick is
 * wrapped in a heap-allocated PlatformJoystick, which PlatformCloseJoystick closes and frees.
 * PlatformReadJoystick polls the device and fills a PlatformJoystickState, and HatAngle turns the
 * hat positions into angles.
 */
#include "runtime/platform/input_system.h"

#include <SDL2/SDL.h>

// Holds the SDL handle from PlatformOpenJoystick until PlatformCloseJoystick.
struct PlatformJoystick {
    SDL_Joystick* joystick;
};

namespace {

// Set only after the subsystem has started, so a failed start is tried again on the next call.
bool gInputStarted = false;

// Hundredths of a degree for the window system's hat positions.
int32_t HatAngle(Uint8 hat) {
    // Clockwise from up in steps of 4500; SDL_HAT_RIGHTDOWN, for example, gives 13500, which is
    // 135 degrees.
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;  // centred
    }
}

// Zeroes the axes, buttons and counts, then sets every hat to -1, because 0 would mean up.
void Centre(PlatformJoystickState& state) {
    state = PlatformJoystickState{};
    for (int32_t& hat : state.hats) hat = -1;
}

}  // namespace

bool PlatformInputStart() {
    if (!gInputStarted) {
        // The hint is set before the subsystem starts, so joystick events arrive also while the
        // window lacks focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        gInputStarted = true;
    }
    return true;
}

int32_t PlatformButtonNumber(int32_t systemButton) {
    switch (systemButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // Higher buttons keep SDL's order shifted down by one, so SDL's 4 becomes 3, just after
        // middle's 2.
        default: return systemButton - 1;
    }
}

void PlatformMouseState(int32_t& x, int32_t& y, uint32_t& buttons) {
    int left = 0, top = 0;
    const Uint32 held = SDL_GetMouseState(&left, &top);
    x = left;
    y = top;
    // Repacks SDL's mask into bit 0 left, bit 1 right and bit 2 middle; buttons beyond these three
    // are not reported.
    buttons = ((held & SDL_BUTTON_LMASK) != 0 ? 1u : 0u) | ((held & SDL_BUTTON_RMASK) != 0 ? 2u : 0u) |
              ((held & SDL_BUTTON_MMASK) != 0 ? 4u : 0u);
}

void PlatformSetRelativeMouse(bool relative) { SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE); }

void PlatformRelativeMouseMotion(int32_t& dx, int32_t& dy) {
    int x = 0, y = 0;
    // SDL answers the motion gathered since its previous relative query and starts counting again
    // from zero.
    SDL_GetRelativeMouseState(&x, &y);
    dx = x;
    dy = y;
}

void PlatformWarpMouse(PlatformWindow* window, int32_t x, int32_t y) {
    (void)window;
    // The window argument is not used. The warp goes to the window with mouse focus, or else the
    // one with keyboard focus, and nothing happens when neither exists.
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus == nullptr) focus = SDL_GetKeyboardFocus();
    if (focus != nullptr) SDL_WarpMouseInWindow(focus, x, y);
}

void PlatformShowCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void PlatformStartTextInput() { SDL_StartTextInput(); }

int32_t PlatformJoystickCount() {
    if (!gInputStarted) return 0;
    const int count = SDL_NumJoysticks();
    // A negative count, which is SDL's error answer, is reported as 0.
    return count > 0 ? count : 0;
}

PlatformJoystick* PlatformOpenJoystick(int32_t index) {
    if (!gInputStarted) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    // A failed open yields nullptr rather than a wrapper around a null handle.
    return joystick != nullptr ? new PlatformJoystick{joystick} : nullptr;
}

void PlatformCloseJoystick(PlatformJoystick* joystick) {
    if (joystick == nullptr) return;
    SDL_JoystickClose(joystick->joystick);
    delete joystick;
}

const char* PlatformJoystickName(PlatformJoystick* joystick) {
    const char* name = joystick != nullptr ? SDL_JoystickName(joystick->joystick) : nullptr;
    // A null joystick and an unnamed device both give the empty string literal.
    return name != nullptr ? name : "";
}

bool PlatformReadJoystick(PlatformJoystick* joystick, PlatformJoystickState& state) {
    // The state is centred first, so the early return leaves it centred.
    Centre(state);
    if (joystick == nullptr || !SDL_JoystickGetAttached(joystick->joystick)) return false;
    // Updates the state of the open joysticks before they are read.
    SDL_JoystickUpdate();
    SDL_Joystick* device = joystick->joystick;
    // The counts are the device's own and may exceed the arrays. Each loop stops at whichever is
    // smaller, so a 40-button device reports 40 but only 32 are stored.
    state.axisCount = SDL_JoystickNumAxes(device);
    state.buttonCount = SDL_JoystickNumButtons(device);
    state.hatCount = SDL_JoystickNumHats(device);
    for (int i = 0; i < state.axisCount && i < kPlatformJoystickAxes; ++i) state.axes[i] = SDL_JoystickGetAxis(device, i);
    for (int i = 0; i < state.buttonCount && i < kPlatformJoystickButtons; ++i) {
        state.buttons[i] = SDL_JoystickGetButton(device, i);
    }
    for (int i = 0; i < state.hatCount && i < kPlatformJoystickHats; ++i) {
        state.hats[i] = HatAngle(SDL_JoystickGetHat(device, i));
    }
    return true;
}

bool PlatformRumbleJoystick(PlatformJoystick* joystick, uint16_t strength, uint32_t milliseconds) {
    if (joystick == nullptr) return false;
    // Both motors get the same strength; SDL answers 0 on success.
    return SDL_JoystickRumble(joystick->joystick, strength, strength, milliseconds) == 0;
}
