// Settings files: sectioned key=value text. One process-wide document that
// programs open, read and change, written back when another is opened and at
// the program end.
#pragma once

// Writes the process-wide document back if it changed (at the program end).
void SettingsWriteBackAtEnd();
