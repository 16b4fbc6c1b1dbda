#include "runtime/files/settings_file.h"

void SettingsWriteBackAtEnd() {}
