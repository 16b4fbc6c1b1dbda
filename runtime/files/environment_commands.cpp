#include "runtime/files/environment_commands.h"

#include <cstring>
#include <string>

#include "runtime/platform/os_environment.h"

namespace {

// A name the environment can hold: not empty, no '=' (it would end the name)
// and no zero byte (it would cut it).
bool ValidName(TextView name) {
    if (name.length <= 0) return false;
    const auto length = static_cast<size_t>(name.length);
    return std::memchr(name.text, '=', length) == nullptr && std::memchr(name.text, 0, length) == nullptr;
}

}  // namespace

BasicString GetEnvironmentValue(TextView name) {
    if (name.length == 0) {
        BasicString all;
        for (const std::string& entry : PlatformEnvironmentEntries()) {
            StringAppend(all, entry.c_str());
            StringAppendChar(all, '\n');
        }
        return all;
    }
    std::string value;
    if (!ValidName(name)) return BasicString();
    const std::string key(name.text, static_cast<size_t>(name.length));
    return PlatformGetEnvironment(key.c_str(), value) ? BasicString(value.c_str()) : BasicString();
}

int32_t SetEnvironmentValue(TextView name, TextView value) {
    if (!ValidName(name) || value.length < 0) return 0;
    const std::string key(name.text, static_cast<size_t>(name.length));
    // A value is cut at a zero byte, as the environment holds zero-terminated texts.
    const auto* zero = static_cast<const char*>(std::memchr(value.text, 0, static_cast<size_t>(value.length)));
    const std::string text(value.text, zero != nullptr ? static_cast<size_t>(zero - value.text)
                                                       : static_cast<size_t>(value.length));
    if (text.empty()) return PlatformRemoveEnvironment(key.c_str()) ? 1 : 0;
    return PlatformSetEnvironment(key.c_str(), text.c_str()) ? 1 : 0;
}
