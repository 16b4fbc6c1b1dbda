#include "runtime/values/text_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace {

std::string Bytes(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

TextView View(const std::string& s) { return TextView(s.data(), static_cast<int32_t>(s.size())); }

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string ToLowerHex(const std::string& hex) {
    std::string lower = hex;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The published vectors write each block's halves big-endian; the cipher here
// reads and writes them little-endian. Reversing each 4-byte group (of bytes,
// or of hexadecimal digit pairs) converts one into the other.
std::string SwapHalves(const std::string& bytes) {
    std::string swapped = bytes;
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4) {
        const auto group = swapped.begin() + static_cast<std::ptrdiff_t>(i);
        std::reverse(group, group + 4);
    }
    return swapped;
}

std::string SwapHexHalves(const std::string& hex) {
    std::string swapped;
    for (size_t i = 0; i + 8 <= hex.size(); i += 8) {
        for (int pair = 3; pair >= 0; --pair) swapped += hex.substr(i + 2 * static_cast<size_t>(pair), 2);
    }
    return swapped;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Standard ECB vectors (key, clear text, cipher text; big-endian halves).
const Vector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
};

// The standard variable-key-length vectors: the first n bytes of one key, n = 1..24.
const char kLongKey[] = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
const char kLongKeyPlain[] = "FEDCBA9876543210";
const char* const kLongKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

std::string Pattern(size_t length, char first) {
    std::string s;
    for (size_t i = 0; i < length; ++i) s += static_cast<char>(first + static_cast<char>(i % 26));
    return s;
}

}  // namespace

TEST(TextCipher, EncryptMatchesStandardVectors) {
    for (const Vector& v : kEcbVectors) {
        const std::string key = FromHex(v.key);
        const BasicString hex = EncryptText(View(key), View(SwapHalves(FromHex(v.plain))));
        EXPECT_EQ(Bytes(hex), SwapHexHalves(ToLowerHex(v.cipher))) << v.key << " " << v.plain;
    }
}

TEST(TextCipher, EncryptMatchesVariableKeyLengthVectors) {
    const std::string fullKey = FromHex(kLongKey);
    const std::string plain = SwapHalves(FromHex(kLongKeyPlain));
    for (size_t n = 1; n <= 24; ++n) {
        const BasicString hex = EncryptText(View(fullKey.substr(0, n)), View(plain));
        EXPECT_EQ(Bytes(hex), SwapHexHalves(ToLowerHex(kLongKeyCiphers[n - 1]))) << "key length " << n;
    }
}

TEST(TextCipher, DecryptMatchesStandardVectors) {
    for (const Vector& v : kEcbVectors) {
        const std::string plain = SwapHalves(FromHex(v.plain));
        if (plain.find('\0') != std::string::npos) continue;  // the result ends at a zero byte
        const std::string key = FromHex(v.key);
        const BasicString got = DecryptText(View(key), View(SwapHexHalves(v.cipher)));
        EXPECT_EQ(Bytes(got), plain) << v.key << " " << v.plain;
    }
}

TEST(TextCipher, RoundTripsForKeyAndTextLengths) {
    for (size_t keyLength : {0, 1, 56, 72, 100}) {
        const std::string key = Pattern(keyLength, 'K');
        for (size_t plainLength : {0, 7, 8, 9}) {
            const std::string plain = Pattern(plainLength, 'a');
            const BasicString hex = EncryptText(View(key), View(plain));
            EXPECT_EQ(static_cast<size_t>(hex.length), (plainLength + 7) / 8 * 16);
            EXPECT_EQ(Bytes(hex), ToLowerHex(Bytes(hex)));
            EXPECT_EQ(Bytes(DecryptText(View(key), hex)), plain) << keyLength << " " << plainLength;
        }
    }
}

TEST(TextCipher, KeyLengthRules) {
    const std::string plain = "block of text";
    const auto encrypt = [&](const std::string& key) { return Bytes(EncryptText(View(key), View(plain))); };
    EXPECT_EQ(encrypt(""), encrypt(std::string(1, '\0')));  // an empty key is the key byte 0x00
    const std::string longKey = Pattern(100, 'K');
    EXPECT_EQ(encrypt(longKey), encrypt(longKey.substr(0, 72)));  // bytes past 72 do not count
    EXPECT_NE(encrypt(longKey.substr(0, 72)), encrypt(longKey.substr(0, 71)));
    // A key given as a value may hold zero bytes; all of them count.
    EXPECT_NE(encrypt(std::string("k\0a", 3)), encrypt("k"));
}

TEST(TextCipher, BlocksAreEncipheredIndependently) {
    const std::string hex = Bytes(EncryptText("key", "abcdefghabcdefgh"));
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.substr(0, 16), hex.substr(16));
}

TEST(TextCipher, DecryptInputRules) {
    const BasicString lower = EncryptText("secret", "hello world");
    const std::string expected = "hello world";

    // Upper-case digits read the same, and the caller's text is left as it was.
    BasicString upper(Bytes(lower).c_str());
    for (int32_t i = 0; i < upper.length; ++i) {
        upper.text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper.text[i])));
    }
    const std::string upperBefore = Bytes(upper);
    EXPECT_EQ(Bytes(DecryptText("secret", upper)), expected);
    EXPECT_EQ(Bytes(upper), upperBefore);

    // A trailing partial block is ignored; less than one block gives nothing.
    EXPECT_EQ(Bytes(DecryptText("secret", View(Bytes(lower) + "abc"))), expected);
    EXPECT_EQ(DecryptText("secret", View(Bytes(lower).substr(0, 15))).length, 0);
    EXPECT_EQ(DecryptText("secret", "").length, 0);

    // The deciphered text ends at its first zero byte.
    const BasicString withZero = EncryptText("secret", TextView("ab\0cd", 5));
    EXPECT_EQ(Bytes(DecryptText("secret", withZero)), "ab");
}
