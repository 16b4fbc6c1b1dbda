/*
 * Tests PlatformInfo, which answers a text key with a platform fact or NO_DATA for a key it does
 * not know. Fixed keys, the temporary folder, the locale from environment variables, a four-byte
 * machine tag, clock times, battery level, user folders and build facts are each checked against
 * what the environment or a file provides. ScopedEnvironment gives every changed variable its old
 * value back after each test.
 */
#include "runtime/files/platform_queries.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "files/query_fixture.h"

namespace fs = std::filesystem;

namespace {

// Copies length bytes, so embedded zero bytes are kept.
std::string Text(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

// Looks a key up and returns the answer as a std::string for comparison.
std::string Info(const char* key) { return Text(PlatformInfo(key)); }

// Seconds since 1970 of a "YYYY-MM-DD hh:mm:ss" text read as UTC.
time_t Seconds(const std::string& text) {
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections before timegm, which reads
    // the fields as UTC rather than local time.
    std::tm parts{};
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                &parts.tm_min, &parts.tm_sec);
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return timegm(&parts);
}

std::string MachineIdFile() {
    // The two usual places of the machine id are tried in order; the first non-empty first line
    // wins, and an empty string means neither held one.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (std::getline(in, id) && !id.empty()) return id;
    }
    return {};
}

}  // namespace

using PlatformInfoTest = QueryTest;

TEST_F(PlatformInfoTest, FixedKeysAndUnknownOnes) {
    const struct {
        const char* key;
        const char* answer;
    } cases[] = {
        {"", "LINUX"},
        {"DEVICE", "DESKTOP"},
        {"GLEXT:GL_ARB_multitexture", "0"},  // no window, no GL context
        {"GLEXT:", "0"},
        {"device", "NO_DATA"},  // keys are compared exactly
        {"DEVICE ", "NO_DATA"},
        {"GLEXT", "NO_DATA"},
        {"WIN32", "NO_DATA"},
        {"NO_SUCH_KEY", "NO_DATA"},
    };
    // Keys are printed in quotes so that a trailing blank in a failing case is visible.
    for (const auto& c : cases) EXPECT_EQ(Info(c.key), c.answer) << '"' << c.key << '"';
    // The key is 8 bytes with a zero after DEVICE; it is compared at its whole length, so it does
    // not match DEVICE.
    EXPECT_EQ(Text(PlatformInfo(TextView("DEVICE\0X", 8))), "NO_DATA");
}

TEST_F(PlatformInfoTest, TempEndsInOneSlash) {
    // The answer is the temporary folder with one slash added.
    EXPECT_EQ(Info("TEMP"), dir_.string() + "/");
    // A TMPDIR that already ends in a slash must not give two.
    setenv("TMPDIR", (dir_.string() + "/").c_str(), 1);  // TearDown puts it back
    EXPECT_EQ(Info("TEMP"), dir_.string() + "/");
}

// Most answers are the lower-cased letters before '_', but ja gives jp, el gives gr, nb gives no,
// id gives in, en_GB gives uk while other en give us, and C, POSIX, unknown codes or no variable
// give us.
TEST_F(PlatformInfoTest, LocaleFromTheMessagesLanguage) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* answer;
    } cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, "de"},
        {nullptr, nullptr, "fr_FR", "fr"},
        {"", "ja_JP.UTF-8", "de_DE", "jp"},  // an empty variable counts as not set
        {"ru_RU.UTF-8", "de_DE", "fr_FR", "ru"},
        {nullptr, "it_IT", "fr_FR", "it"},
        {nullptr, nullptr, "en_US.UTF-8", "us"},
        {nullptr, nullptr, "en_GB.UTF-8", "uk"},
        {nullptr, nullptr, "en_AU", "us"},
        {nullptr, nullptr, "el_GR.UTF-8", "gr"},
        {nullptr, nullptr, "nb_NO.UTF-8", "no"},
        {nullptr, nullptr, "id_ID", "in"},
        {nullptr, nullptr, "sr_RS@latin", "sr"},
        {nullptr, nullptr, "pt_BR.ISO-8859-1", "pt"},
        {nullptr, nullptr, "uk_UA", "uk"},
        {nullptr, nullptr, "DE_de", "de"},
        {nullptr, nullptr, "C", "us"},
        {nullptr, nullptr, "C.UTF-8", "us"},
        {nullptr, nullptr, "POSIX", "us"},
        {nullptr, nullptr, "xx_YY", "us"},
        {nullptr, nullptr, "eo", "us"},
        {nullptr, nullptr, nullptr, "us"},
    };
    // All three variables are set or removed for every case so none inherits from the one before;
    // LC_ALL comes before LC_MESSAGES, which comes before LANG.
    for (const auto& c : cases) {
        environment_.Set("LC_ALL", c.lcAll);
        environment_.Set("LC_MESSAGES", c.lcMessages);
        environment_.Set("LANG", c.lang);
        EXPECT_EQ(Info("LOCALE"), c.answer) << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-")
                                            << " " << (c.lang ? c.lang : "-");
    }
}

TEST_F(PlatformInfoTest, IdIsFourStableBytesThatHideTheMachineId) {
    const std::string id = Info("ID");
    ASSERT_EQ(id.size(), 4u);
    // A second call must give the same four bytes.
    EXPECT_EQ(Info("ID"), id);
    const std::string machine = MachineIdFile();
    if (!machine.empty()) {
        // MachineIdAnswer fed the file's own text must give the live answer.
        EXPECT_EQ(id, Text(MachineIdAnswer(machine.c_str())));
        EXPECT_EQ(machine.find(id), std::string::npos);
        // Nor the id's leading bytes read as a number, plain or masked.
        const unsigned long lead = std::stoul(machine.substr(0, 8), nullptr, 16);
        for (const unsigned long value : {lead, lead ^ 0x5C3E9A71ul}) {
            const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                                   static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
            EXPECT_NE(id, std::string(bytes, 4));
        }
    }
    // Without a machine id: 0xFA17ED XOR 0x5C3E9A71, little-endian.
    EXPECT_EQ(Text(MachineIdAnswer("")), std::string("\x9C\x8D\xC4\x5C", 4));
    // Ids that differ only in their last character must give different answers, so that character
    // takes part.
    EXPECT_NE(Text(MachineIdAnswer("0123456789abcdef0123456789abcdef")),
              Text(MachineIdAnswer("0123456789abcdef0123456789abcdee")));
}

TEST_F(PlatformInfoTest, TimeIsLocalAndUtcTimeIsUtc) {
    const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    environment_.Set("TZ", "XYZ-3");  // three hours east of UTC
    const std::string local = Info("TIME");
    const std::string utc = Info("UTCTIME");
    EXPECT_TRUE(std::regex_match(local, form)) << local;
    EXPECT_TRUE(std::regex_match(utc, form)) << utc;
    // Local minus UTC must be three hours; two seconds allow for the calls falling on either side
    // of a second boundary.
    EXPECT_NEAR(static_cast<double>(Seconds(local) - Seconds(utc)), 3 * 3600.0, 2.0);
    // UTCTIME must be the current time, not merely a well-formed text.
    EXPECT_NEAR(static_cast<double>(Seconds(utc) - std::time(nullptr)), 0.0, 2.0);
}

TEST_F(PlatformInfoTest, BatteryIsAPercentage) {
    const std::string battery = Info("BATTERY");
    // One to three digits and at most 100; no particular level is assumed for the machine.
    ASSERT_TRUE(std::regex_match(battery, std::regex(R"(\d{1,3})"))) << battery;
    EXPECT_LE(std::stoi(battery), 100);
}

class UserFoldersTest : public QueryTest {
protected:
    // HOME points into the test folder and both XDG variables are removed, so answers depend only
    // on what each test creates.
    void SetUp() override {
        QueryTest::SetUp();
        home_ = Path("home");
        fs::create_directories(home_);
        environment_.Set("HOME", home_.c_str());
        environment_.Set("XDG_CONFIG_HOME", nullptr);
        environment_.Set("XDG_DATA_HOME", nullptr);
    }

    void WriteUserDirs(const fs::path& folder, const std::string& lines) {
        fs::create_directories(folder);
        // A comment line goes first, so lines that are not assignments must be skipped.
        std::ofstream(folder / "user-dirs.dirs") << "# written by a test\n" << lines;
    }

    fs::path home_;
};

TEST_F(UserFoldersTest, DocumentsFromTheUserDirsFileElseTheHomeFolder) {
    // With no Documents folder and no user-dirs file there is no answer.
    EXPECT_EQ(Info("DOCUMENTS"), "NO_DATA");
    fs::create_directory(home_ / "Documents");
    EXPECT_EQ(Info("DOCUMENTS"), (home_ / "Documents").string());

    WriteUserDirs(home_ / ".config", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers/\"\n");
    EXPECT_EQ(Info("DOCUMENTS"), (home_ / "My Papers").string());

    environment_.Set("XDG_CONFIG_HOME", Path("config").c_str());
    // Blanks before the name are allowed, and \" inside the quotes becomes a plain quote.
    WriteUserDirs(Path("config"), "  XDG_DOCUMENTS_DIR=\"/srv/docs \\\"x\\\"\"\n");
    EXPECT_EQ(Info("DOCUMENTS"), "/srv/docs \"x\"");
    WriteUserDirs(Path("config"), "XDG_DOCUMENTS_DIR=\"relative/docs\"\n");  // not a valid line
    // A rejected line falls back to the Documents folder in HOME.
    EXPECT_EQ(Info("DOCUMENTS"), (home_ / "Documents").string());
}

TEST_F(UserFoldersTest, AppDataIsMadeWhenMissing) {
    // Without XDG_DATA_HOME the folder lies under HOME/.local/share and is created on the first
    // request.
    const fs::path underHome = home_ / ".local/share/Tesmora";
    EXPECT_EQ(Info("APPDATA"), underHome.string());
    EXPECT_TRUE(fs::is_directory(underHome));
    EXPECT_EQ(Info("APPDATA"), underHome.string());  // and found the next time

    environment_.Set("XDG_DATA_HOME", Path("data").c_str());
    EXPECT_EQ(Info("APPDATA"), Path("data/Tesmora").string());
    EXPECT_TRUE(fs::is_directory(Path("data/Tesmora")));

    environment_.Set("XDG_DATA_HOME", "relative");  // ignored: only absolute folders count
    EXPECT_EQ(Info("APPDATA"), underHome.string());

    std::ofstream(Path("data/blocked")) << "a file";
    // A file in the folder's place blocks creating it, and the answer is NO_DATA rather than a
    // path that does not exist.
    environment_.Set("XDG_DATA_HOME", Path("data/blocked").c_str());
    EXPECT_EQ(Info("APPDATA"), "NO_DATA");
}

TEST_F(PlatformInfoTest, BuildFacts) {
    // COMPILED has the same form as TIME.
    EXPECT_TRUE(std::regex_match(Info("COMPILED"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << Info("COMPILED");
    // VERSION must equal the project version the build passes in as MZ_PROJECT_VERSION.
    EXPECT_EQ(Info("VERSION"), MZ_PROJECT_VERSION);
    // HOSTID must be present and must not be the literal unknown.
    EXPECT_FALSE(Info("HOSTID").empty());
    EXPECT_NE(Info("HOSTID"), "unknown");
}
