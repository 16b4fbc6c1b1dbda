// Facts about the machine and the user that the platform queries answer.
#pragma once

#include <string>

// The machine's id text (/etc/machine-id, else the D-Bus copy), white space
// trimmed; empty when there is none. It identifies the machine: never hand it
// out as it is.
std::string PlatformMachineId();
// The user's home directory: $HOME, else the user database; empty when unknown.
std::string PlatformHomeDirectory();
// The charge of the system's batteries in percent (their mean), or -1 when the
// machine has none. Batteries of devices (mice, pens) do not count.
int PlatformBatteryPercent();
// The user's documents folder as the user-dirs file names it, else ~/Documents
// when that exists; empty when neither. No trailing '/'.
std::string PlatformDocumentsDirectory();
// Where programs keep their data for this user: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share; empty without a home. No trailing '/'.
std::string PlatformDataHomeDirectory();
