// PlatformInfo: what a program may ask about the machine, the user and the
// build by key.
#pragma once

#include "runtime/values/string_value.h"

// Keys, compared exactly:
//   ""          "LINUX"
//   "DEVICE"    "DESKTOP"
//   "GLEXT:n"   "1" when the window's GL context offers extension or entry n, else "0" (also without a window)
//   "ID"        4 bytes that stand for this machine (little-endian)
//   "TIME"      local time "2024-03-09 07:05:01"; "UTCTIME" the same in UTC
//   "BATTERY"   the battery charge in percent, 0 to 100; "100" on a machine without one
//   "LOCALE"    a two-letter language code ("de", "us", "uk", "jp"...)
//   "DOCUMENTS" the user's documents folder, or "NO_DATA"
//   "APPDATA"   the user's data folder + "/Tesmora", made when missing, or "NO_DATA"
//   "TEMP"      the temporary directory, ending in '/'
//   "COMPILED", "HOSTID", "VERSION"  the build's time, host kind and version
// Any other key gives "NO_DATA".
BasicString PlatformInfo(TextView key);

// The "ID" answer for a machine id text: 4 bytes of a keyed hash of the id (the
// id itself never leaves the process), or of 0xFA17ED when the id is empty,
// each masked with 0x5C3E9A71.
BasicString MachineIdAnswer(TextView machineId);
