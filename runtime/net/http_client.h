// The HTTP client: one plain HTTP/1.0 GET, its body into a file or a text.
// The request bytes are fixed; the status line and header fields are not
// read: whatever follows the first empty line, until the server closes, is
// the body (no redirects are followed, chunked bodies stay as they come).
// Failures leave their code in SocketLastError (socket_errors.h).
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Downloads into the file; true when the transfer completed. The body goes
// to a new file beside it that replaces the file only then, so a failed
// download leaves an existing file as it was. Port 0 means 80; timeoutMs (0
// or less, or above 30000: 30000) limits the connect and every wait for data.
bool HttpGetToFile(TextView host, TextView path, int32_t port, TextView fileName, int32_t timeoutMs);
// The body as text, at most maximumLength bytes (reading stops once they
// have come), ending at its first zero byte; "" when the transfer failed.
BasicString HttpGetText(TextView host, TextView path, int32_t port, int32_t maximumLength, int32_t timeoutMs);
