/*
 * Turns the per-position key flags into the key-number state that programs test, and keeps the
 * queue of typed characters. PollKeyboard pumps pending events and rebuilds keyState. KeyDown and
 * AnyKeyDown read it, clear a press once a test has seen it, and count their calls so that a busy
 * loop still sees fresh keys. The typed queue is a 16-byte array, oldest first, shifted down on
 * every pop.
 */
#include "runtime/input/keyboard.h"

#include "runtime/host/frame_loop.h"
#include "runtime/input/input_devices.h"

namespace {

// KeyDown calls between two refreshes of the keyboard within a frame.
constexpr uint32_t kCallsPerRefresh = 129;

bool PositionDown(const InputDevices& input, int16_t position) {
    // A position counts while held, or while a press from this frame or the last has not yet been
    // seen by a test; position 0 means none.
    return position > 0 && (input.held[position] || input.pressedSincePoll[position] || input.pressedShown[position]);
}

// A test that found the key down has seen its press.
void SeePress(InputDevices& input, int32_t code) {
    // Both positions' press flags are cleared but the held flag stays, so a key still held remains
    // down.
    const KeyPositions at = KeyNumberPositions(code & 255);
    for (const int16_t position : {at.first, at.second}) {
        if (position > 0) input.pressedSincePoll[position] = input.pressedShown[position] = false;
    }
}

// Counts a key test; every 129th since the last frame refreshes the keyboard.
void CountKeyTest(InputDevices& input) {
    if (++input.keyPollCounter % kCallsPerRefresh == 0) PollKeyboard();
}

}  // namespace

void PollKeyboard(bool endOfFrame) {
    InputDevices* input = Input();
    if (input == nullptr) return;
    // The window system's pending events first: they carry the key changes.
    PumpWindowEvents();
    if (endOfFrame) {
        // A press made just before this poll stays down one more frame through pressedShown; after
        // that only the held flag counts.
        for (int32_t position = 0; position < kKeyPositionCount; ++position) {
            input->pressedShown[position] = input->pressedSincePoll[position];
            input->pressedSincePoll[position] = false;
        }
    }
    for (int32_t code = 0; code < kKeyNumberCount; ++code) {
        const KeyPositions at = KeyNumberPositions(code);
        // Without the focus every key reads up, whatever the flags say.
        const bool down = input->focused && (PositionDown(*input, at.first) || PositionDown(*input, at.second));
        input->keyState[code] = down ? 0x80 : 0;
    }
}

int32_t KeyDown(int32_t code) {
    InputDevices* input = Input();
    if (input == nullptr) return 0;
    CountKeyTest(*input);
    // Only the low byte of the code is used, so 256 tests key 0 and 257 tests Escape.
    if ((input->keyState[code & 255] & 0x80) == 0) return 0;
    SeePress(*input, code);
    return 1;
}

bool AnyKeyDown() {
    InputDevices* input = Input();
    if (input == nullptr) return false;
    // Stops at the first down key and clears only that key's press.
    for (int32_t code = 0; code < 255; ++code) {
        CountKeyTest(*input);
        if ((input->keyState[code] & 0x80) != 0) {
            SeePress(*input, code);
            return true;
        }
    }
    return false;
}

void PushTypedCharacter(int32_t character) {
    InputDevices* input = Input();
    if (input == nullptr || character == 0) return;
    // 13 is stored as 10, so Return and keypad Enter both type 10.
    if (character == 13) character = 10;
    if (character < 32 && character != 8 && character != 9 && character != 10) return;
    // A full queue drops the new character.
    if (input->typedCount >= kTypedQueueLength) return;
    input->typed[input->typedCount++] = static_cast<uint8_t>(character);
}

int32_t PopTypedCharacter() {
    InputDevices* input = Input();
    if (input == nullptr || input->typedCount == 0) return 0;
    const int32_t oldest = input->typed[0];
    --input->typedCount;
    for (int32_t i = 0; i < input->typedCount; ++i) input->typed[i] = input->typed[i + 1];
    return oldest;
}

BasicString TypedCharacter() {
    const int32_t character = PopTypedCharacter();
    BasicString text;
    if (character != 0) StringAppendChar(text, static_cast<char>(character));
    return text;
}
