#include "runtime/values/text_cipher.h"

#include <cstdint>
#include <cstring>

// The low-level Blowfish calls are deprecated but are the ones that give the
// raw block cipher with the classic key schedule for every key length.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/blowfish.h>

#include "runtime/files/byte_order.h"
#include "runtime/values/text_commands.h"
#include "runtime/values/text_encoding.h"

namespace {

constexpr int kBlockSize = 8;

void SetKey(BF_KEY& schedule, TextView key) {
    if (key.length <= 0) {
        // The classic schedule, given no key bytes, cycles over the text's
        // terminator: the same as the single key byte 0x00.
        const unsigned char zero = 0;
        BF_set_key(&schedule, 1, &zero);
        return;
    }
    BF_set_key(&schedule, key.length, reinterpret_cast<const unsigned char*>(key.text));
}

// Enciphers or deciphers one 8-byte block in place.
void CipherBlock(unsigned char* block, const BF_KEY& schedule, bool encrypt) {
    BF_LONG halves[2] = {LoadU32(block), LoadU32(block + 4)};
    if (encrypt) {
        BF_encrypt(halves, &schedule);
    } else {
        BF_decrypt(halves, &schedule);
    }
    StoreU32(block, static_cast<uint32_t>(halves[0]));
    StoreU32(block + 4, static_cast<uint32_t>(halves[1]));
}

}  // namespace

BasicString EncryptText(TextView key, TextView plain) {
    if (plain.length <= 0) return {};
    BF_KEY schedule;
    SetKey(schedule, key);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(plain.text);
    const int64_t blocks = (int64_t{plain.length} + kBlockSize - 1) / kBlockSize;
    // A scratch block of the padded size, enciphered a block at a time; a value
    // so that running out of memory is reported like everywhere else.
    BasicString bytes;
    if (!StringReserve(bytes, blocks * kBlockSize, false)) return {};
    unsigned char* out = reinterpret_cast<unsigned char*>(bytes.text);
    for (int64_t b = 0; b < blocks; ++b) {
        unsigned char* block = out + b * kBlockSize;
        const int64_t offset = b * kBlockSize;
        const int64_t available = int64_t{plain.length} - offset;
        const size_t take = static_cast<size_t>(available < kBlockSize ? available : kBlockSize);
        std::memset(block, 0, kBlockSize);
        std::memcpy(block, in + offset, take);
        CipherBlock(block, schedule, true);
    }
    // The padded size fits in 32 bits: a value could not have held it otherwise.
    return HexEncode(out, static_cast<int32_t>(blocks * kBlockSize), false);
}

BasicString DecryptText(TextView key, TextView hex) {
    const int64_t blocks = hex.length > 0 ? hex.length / (2 * kBlockSize) : 0;
    if (blocks == 0) return {};
    // Lower-cased in a copy: the caller's text stays as it was.
    const BasicString digits = ToLowerCopy(TextView(hex.text, static_cast<int32_t>(blocks * 2 * kBlockSize)));
    BF_KEY schedule;
    SetKey(schedule, key);
    BasicString result;
    if (!StringReserve(result, blocks * kBlockSize, false)) return {};
    unsigned char* out = reinterpret_cast<unsigned char*>(result.text);
    for (int64_t i = 0; i < blocks * kBlockSize; ++i) {
        out[i] = HexPairToByte(digits.text[2 * i], digits.text[2 * i + 1]);
    }
    for (int64_t b = 0; b < blocks; ++b) CipherBlock(out + b * kBlockSize, schedule, false);
    // The zero padding, and anything after a zero byte, is not part of the text.
    out[blocks * kBlockSize] = 0;
    result.length = static_cast<int32_t>(std::strlen(result.text));
    return result;
}
