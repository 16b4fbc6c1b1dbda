// Writers that must never leave a target half-written make their file under a
// new name beside it (PlatformCreateFileBeside) and let it take the target's
// place only once it is whole.
#pragma once

#include <string>

// When complete, moves the file written beside target over it (an empty
// directory in the way goes, as a file there would). Otherwise, or when the
// move fails, deletes that file and leaves the target alone. True when the
// file took the target's place.
bool ReplaceWithFileBeside(const std::string& temporary, const char* target, bool complete);
