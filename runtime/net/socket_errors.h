// The last socket error, kept per thread so that the network thread's
// failures never show up as the program's, and its text.
#pragma once

#include <cstdint>

#include "runtime/platform/os_sockets.h"
#include "runtime/values/string_value.h"

// The code the calling thread's last socket operation left (0 after success).
int32_t SocketLastError();
void SetSocketError(int32_t code);

// "%d %s" of the calling thread's last code and its message; an empty text for
// a code without a message.
BasicString SocketErrorText();
// The message of a code without the number; null when it has none.
const char* SocketErrorMessage(int32_t code);
