// The process environment.
#pragma once

#include <string>
#include <vector>

// False when the variable is not set.
bool PlatformGetEnvironment(const char* name, std::string& value);
// Sets the variable, replacing any value; false for a name the OS refuses.
bool PlatformSetEnvironment(const char* name, const char* value);
// Removes the variable (not set is no failure); false for a name the OS refuses.
bool PlatformRemoveEnvironment(const char* name);
// Every entry as name=value, in the environment's own order.
std::vector<std::string> PlatformEnvironmentEntries();
