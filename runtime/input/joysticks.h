// Up to ten joysticks: axes scaled to -1 .. 1, buttons as raw state bytes
// (128 while held), hats in hundredths of a degree (centred when missing).
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Reads one joystick's state (the per-frame poll reads them all).
void ReadJoystick(int32_t index);

int32_t JoystickCount();
BasicString JoystickName(int32_t index);
// Button b (0 to 31): 128 while held, else 0.
int32_t JoystickButton(int32_t index, int32_t button);
double JoystickX(int32_t index);
double JoystickY(int32_t index);
double JoystickZ(int32_t index);
double JoystickRX(int32_t index);
double JoystickRY(int32_t index);
double JoystickRZ(int32_t index);
// The first hat: -1, 0 or 1 (X: left is -1; Y: up is -1).
int32_t JoystickHatX(int32_t index);
int32_t JoystickHatY(int32_t index);
// Joystick 0: X and Y axes as whole numbers (axis / 30000, truncated) and the first two buttons.
void JoystickSimpleState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2);
// Vibrates with the strength of the vector (x, y), each held to -1 .. 1, for
// durationMs, iterations times over.
void JoystickRumble(int32_t index, int32_t iterations, double durationMs, double x, double y);
