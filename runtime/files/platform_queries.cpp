/*
 * Answers PlatformInfo keys by exact, case-sensitive comparison, handing each key to a helper that
 * asks the platform layer, the window hooks or the build's macros. Answers that cannot be found
 * fall back to fixed texts: "NO_DATA", "us", "100", "0" or "unknown". The machine id is never
 * returned as it is: MachineIdAnswer reduces it to four masked bytes of a keyed SHA-256 HMAC.
 */
#include "runtime/files/platform_queries.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_clock.h"
#include "runtime/platform/os_directories.h"
#include "runtime/platform/os_environment.h"
#include "runtime/platform/os_machine.h"
#include "runtime/platform/os_services.h"
#include "runtime/values/number_text.h"
#include "runtime/values/text_commands.h"

#ifndef MZ_BUILD_TIME
// A build that defines none of these macros answers "unknown" for COMPILED, HOSTID and VERSION.
#define MZ_BUILD_TIME "unknown"
#endif
#ifndef MZ_BUILD_HOST
#define MZ_BUILD_HOST "unknown"
#endif
#ifndef MZ_VERSION
#define MZ_VERSION "unknown"
#endif

namespace {

constexpr const char* kNoData = "NO_DATA";
constexpr uint32_t kIdMask = 0x5C3E9A71;
constexpr uint32_t kIdFallback = 0xFA17ED;
// The hash key: the same machine gives other programs other numbers.
constexpr const char* kIdKey = "Tesmora PlatformInfo ID";

// TextView carries a length, so the view needs no terminator and keeps any zero bytes inside.
std::string_view View(TextView text) { return {text.text, static_cast<size_t>(text.length)}; }

BasicString TimeText(bool utc) {
    const CalendarTime now = PlatformCalendarTime(utc);
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return BasicString(text);
}

// POSIX language codes and the answer for each: the run-time's two-letter
// codes, which differ from the standard ones in a few places ("gr", "jp",
// "in") and name English "us" (British English "uk", below).
struct LanguageCode {
    const char* language;
    const char* answer;
};
// The table is searched in order for an exact match with the lowercased language. Several codes
// share one answer: "iw" and "he" both give "he", and "nb", "nn" and "no" all give "no".
constexpr LanguageCode kLanguages[] = {
    {"af", "af"}, {"ar", "ar"}, {"as", "as"}, {"az", "az"}, {"be", "be"}, {"bg", "bg"}, {"ca", "ca"},
    {"cs", "cs"}, {"da", "da"}, {"de", "de"}, {"dv", "di"}, {"el", "gr"}, {"en", "us"}, {"es", "es"},
    {"et", "et"}, {"eu", "eu"}, {"fa", "fa"}, {"fi", "fi"}, {"fo", "fo"}, {"fr", "fr"}, {"gl", "gl"},
    {"gu", "gu"}, {"he", "he"}, {"hi", "hi"}, {"hr", "hr"}, {"hu", "hu"}, {"hy", "hy"}, {"id", "in"},
    {"in", "in"}, {"is", "is"}, {"it", "it"}, {"iw", "he"}, {"ja", "jp"}, {"ka", "ka"}, {"kk", "kk"},
    {"kn", "kn"}, {"ko", "ko"}, {"ky", "ky"}, {"lt", "lt"}, {"lv", "lv"}, {"mk", "mk"}, {"mr", "ma"},
    {"ms", "ms"}, {"nb", "no"}, {"nl", "nl"}, {"nn", "no"}, {"no", "no"}, {"or", "or"}, {"pa", "pa"},
    {"pl", "pl"}, {"pt", "pt"}, {"ro", "ro"}, {"ru", "ru"}, {"sa", "sa"}, {"sk", "sk"}, {"sl", "sl"},
    {"sq", "sq"}, {"sr", "sr"}, {"sv", "sv"}, {"sw", "sw"}, {"syr", "sy"}, {"ta", "ta"}, {"te", "te"},
    {"th", "th"}, {"tr", "tr"}, {"tt", "tt"}, {"uk", "uk"}, {"ur", "ur"}, {"uz", "uz"}, {"vi", "vi"},
    {"zh", "zh"},
};

// The first locale variable that is set and not empty, as the C library
// chooses the language of messages.
std::string MessagesLocale() {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG; a variable set to an empty text is
    // passed over.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value;
        if (PlatformGetEnvironment(name, value) && !value.empty()) return value;
    }
    return {};
}

// language[_TERRITORY][.codeset][@modifier] to the run-time's code; "us" for
// "C", "POSIX", nothing or a language it does not know.
BasicString LocaleAnswer() {
    const std::string locale = MessagesLocale();
    // find_first_of gives npos when there is no separator, and min clamps it to the length: "C"
    // keeps its one character, while "pt_BR.UTF-8" stops at 2.
    const size_t languageEnd = std::min(locale.find_first_of("_.@"), locale.size());
    const BasicString lower = ToLowerCopy(TextView(locale.data(), static_cast<int32_t>(languageEnd)));
    const std::string_view language = lower.View();
    // These are up to three characters after the language, separator included: "_GB" for
    // "en_GB.UTF-8" and empty for "de".
    const std::string_view territory = std::string_view(locale).substr(languageEnd).substr(0, 3);
    // British English is the only territory told apart; any other "en" reaches "us" through the
    // table.
    if (language == "en" && territory == "_GB") return BasicString("uk");
    for (const LanguageCode& code : kLanguages) {
        if (language == code.language) return BasicString(code.answer);
    }
    // This is reached for "C" and "POSIX" (lowercased to "c" and "posix", neither in the table)
    // and for an empty locale.
    return BasicString("us");
}

BasicString AppDataAnswer() {
    const std::string data = PlatformDataHomeDirectory();
    if (data.empty()) return BasicString(kNoData);
    // Missing parent directories are made too; if making them fails, the answer is "NO_DATA"
    // rather than a path that does not exist.
    const std::string folder = data + "/Tesmora";
    return PlatformMakeDirectories(folder.c_str()) ? BasicString(folder.c_str()) : BasicString(kNoData);
}

BasicString GlExtensionAnswer(TextView name) {
    const WindowHooks& hooks = Host().windowHooks;
    // Without a registered hook, as when there is no window, the answer is "0"; any nonzero hook
    // result counts as offered.
    const bool offered = hooks.glExtension != nullptr && hooks.glExtension(name) != 0;
    return BasicString(offered ? "1" : "0");
}

}  // namespace

BasicString MachineIdAnswer(TextView machineId) {
    // The fallback serial stays when the id is empty, or when the HMAC gives no result or fewer
    // than four bytes.
    uint32_t serial = kIdFallback;
    if (machineId.length > 0) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        const std::string key(kIdKey);
        if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(machineId.text), static_cast<size_t>(machineId.length),
                 digest, &digestLength) != nullptr &&
            digestLength >= 4) {
            // The first four digest bytes are read little-endian: digest bytes 01 02 03 04 give
            // 0x04030201.
            serial = uint32_t{digest[0]} | uint32_t{digest[1]} << 8 | uint32_t{digest[2]} << 16 |
                     uint32_t{digest[3]} << 24;
        }
    }
    const uint32_t masked = serial ^ kIdMask;
    // The bytes are written low byte first. They may include zero bytes, which survive because
    // TextView carries its length.
    const char bytes[4] = {static_cast<char>(masked & 0xFF), static_cast<char>(masked >> 8 & 0xFF),
                           static_cast<char>(masked >> 16 & 0xFF), static_cast<char>(masked >> 24 & 0xFF)};
    BasicString answer;
    StringAppend(answer, TextView(bytes, 4));
    return answer;
}

BasicString PlatformInfo(TextView keyText) {
    const std::string_view key = View(keyText);
    // An empty key names the operating system.
    if (key.empty()) return BasicString("LINUX");
    if (key == "DEVICE") return BasicString("DESKTOP");
    // The text after "GLEXT:" goes to the hook as it stands, even when it is empty.
    if (key.starts_with("GLEXT:")) return GlExtensionAnswer(TextView(keyText.text + 6, keyText.length - 6));
    if (key == "ID") {
        const std::string id = PlatformMachineId();
        return MachineIdAnswer(id.c_str());
    }
    if (key == "TIME") return TimeText(false);
    if (key == "UTCTIME") return TimeText(true);
    if (key == "BATTERY") {
        // A machine without a battery runs on mains power: it is never short
        // of power, so it answers full.
        const int percent = PlatformBatteryPercent();
        // A negative percent or one over 100 answers 100.
        return IntToText(percent < 0 || percent > 100 ? 100 : percent);
    }
    if (key == "LOCALE") return LocaleAnswer();
    if (key == "DOCUMENTS") {
        const std::string documents = PlatformDocumentsDirectory();
        return documents.empty() ? BasicString(kNoData) : BasicString(documents.c_str());
    }
    if (key == "APPDATA") return AppDataAnswer();
    // The directory is passed on as the platform gives it, with no "NO_DATA" fallback.
    if (key == "TEMP") return BasicString(PlatformTempDirectory().c_str());
    if (key == "COMPILED") return BasicString(MZ_BUILD_TIME);
    if (key == "HOSTID") return BasicString(MZ_BUILD_HOST);
    if (key == "VERSION") return BasicString(MZ_VERSION);
    return BasicString(kNoData);
}
