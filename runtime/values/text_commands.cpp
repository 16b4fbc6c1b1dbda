#include "runtime/values/text_commands.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// A view's byte count; a negative count reads as empty.
int32_t Len(TextView t) { return t.length > 0 ? t.length : 0; }

unsigned char ByteAt(const char* p, int64_t i) { return static_cast<unsigned char>(p[i]); }

BasicString CopyOf(const char* bytes, int32_t count) {
    BasicString result;
    if (count > 0) StringAppend(result, TextView(bytes, count));
    return result;
}

// Membership of every byte value in a set of bytes.
struct ByteSet {
    bool has[256] = {};
    explicit ByteSet(TextView set) {
        for (int32_t i = 0; i < Len(set); ++i) has[ByteAt(set.text, i)] = true;
    }
};

// Boyer-Moore-Horspool over bytes: offset of the first occurrence of the
// pattern (m >= 1 bytes) in the n bytes of hay, or -1.
int32_t HorspoolSearch(const char* hay, int32_t n, const char* pattern, int32_t m) {
    if (n < m) return -1;
    const size_t size = static_cast<size_t>(m);
    if (n == m) return std::memcmp(hay, pattern, size) == 0 ? 0 : -1;
    int32_t skip[256];
    std::fill(std::begin(skip), std::end(skip), m);
    for (int32_t i = 0; i < m - 1; ++i) skip[ByteAt(pattern, i)] = m - 1 - i;
    const int32_t last = n - m;
    for (int32_t pos = 0; pos <= last;) {
        if (ByteAt(hay, pos + m - 1) == ByteAt(pattern, m - 1) &&
            std::memcmp(hay + pos, pattern, size) == 0) {
            return pos;
        }
        pos += skip[ByteAt(hay, pos + m - 1)];  // pos + skip <= n: no overflow
    }
    return -1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first count bytes of both agree but for the case of ASCII letters.
bool SameIgnoringCase(const char* left, const char* right, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (LowerAscii(left[i]) != LowerAscii(right[i])) return false;
    }
    return true;
}

void ChangeCase(char* bytes, int32_t count, char from, char to) {
    // Only the 26 ASCII letters change: a program's locale must not alter text.
    for (int32_t i = 0; i < count; ++i) {
        if (bytes[i] >= from && bytes[i] <= from + 25) {
            bytes[i] = static_cast<char>(bytes[i] - from + to);
        }
    }
}

// Makes room in s for needed bytes, growing geometrically: ReplaceAll builds
// its result by many small appends, and 16-byte steps would make that
// quadratic. False when the value cannot hold that many bytes.
bool RoomFor(BasicString& s, int64_t needed) {
    if (needed < static_cast<int64_t>(s.capacity)) return true;
    const int64_t doubled = std::min(int64_t{s.capacity} * 2, int64_t{INT32_MAX / 2});
    return StringReserve(s, std::max(needed, doubled), true);
}

bool AppendBytes(BasicString& s, const char* bytes, int64_t count) {
    if (count <= 0) return true;
    if (!RoomFor(s, int64_t{s.length} + count)) return false;
    StringAppend(s, TextView(bytes, static_cast<int32_t>(count)));
    return true;
}

// Whether find (m bytes) begins at out[i], continuing into rest when it runs
// past the end of out (outLength bytes).
bool MatchesAcross(const char* out, int64_t outLength, int64_t i, const char* rest,
                   int64_t restLength, const char* find, int64_t m) {
    const int64_t inOut = std::min(outLength - i, m);
    if (std::memcmp(out + i, find, static_cast<size_t>(inOut)) != 0) return false;
    const int64_t inRest = m - inOut;
    return inRest <= restLength &&
           std::memcmp(rest, find + inOut, static_cast<size_t>(inRest)) == 0;
}

}  // namespace

BasicString SubText(TextView text, int32_t start, int32_t count) {
    const int32_t n = Len(text);
    if (start < 0 || start >= n) return {};
    const int32_t available = n - start;
    if (count < 0 || count > available) count = available;
    return CopyOf(text.text + start, count);
}

BasicString StripTrailingChars(TextView text, TextView set) {
    const ByteSet strip(set);
    int32_t end = Len(text);
    while (end > 0 && strip.has[ByteAt(text.text, end - 1)]) --end;
    return CopyOf(text.text, end);
}

BasicString StripLeadingChars(TextView text, TextView set) {
    const ByteSet strip(set);
    const int32_t n = Len(text);
    int32_t begin = 0;
    while (begin < n && strip.has[ByteAt(text.text, begin)]) ++begin;
    return CopyOf(text.text + begin, n - begin);
}

BasicString ToUpperCopy(TextView text) {
    BasicString result = CopyOf(text.text, Len(text));
    UpperInPlace(result);
    return result;
}

BasicString ToLowerCopy(TextView text) {
    BasicString result = CopyOf(text.text, Len(text));
    LowerInPlace(result);
    return result;
}

bool EqualIgnoringCase(TextView left, TextView right) {
    return Len(left) == Len(right) && SameIgnoringCase(left.text, right.text, Len(left));
}

int32_t CompareIgnoringCase(TextView left, TextView right) {
    const int32_t n = Len(left) < Len(right) ? Len(left) : Len(right);
    for (int32_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(LowerAscii(left.text[i]));
        const auto b = static_cast<unsigned char>(LowerAscii(right.text[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return Len(left) == Len(right) ? 0 : (Len(left) < Len(right) ? -1 : 1);
}

char LowerAsciiLetter(char c) { return LowerAscii(c); }

bool EndsWithIgnoringCase(TextView text, TextView ending) {
    const int32_t n = Len(ending);
    return Len(text) >= n && SameIgnoringCase(text.text + (Len(text) - n), ending.text, n);
}

void UpperInPlace(BasicString& s) { ChangeCase(s.text, s.length, 'a', 'A'); }
void LowerInPlace(BasicString& s) { ChangeCase(s.text, s.length, 'A', 'a'); }

int32_t FindText(TextView text, TextView pattern, int32_t start) {
    const int32_t n = Len(text);
    const int32_t m = Len(pattern);
    if (m == 0) return -1;
    if (start < 0) start = 0;
    if (start >= n) return -1;
    const int32_t found = HorspoolSearch(text.text + start, n - start, pattern.text, m);
    return found < 0 ? -1 : start + found;
}

int32_t FindTextBackward(TextView text, TextView pattern, int32_t start) {
    const int32_t n = Len(text);
    const int32_t m = Len(pattern);
    if (m == 0 || m > n) return -1;
    const int32_t lastFit = n - m;
    if (start < 0 || start > lastFit) start = lastFit;
    const size_t size = static_cast<size_t>(m);
    for (int32_t pos = start; pos >= 0; --pos) {
        if (text.text[pos] == pattern.text[0] && std::memcmp(text.text + pos, pattern.text, size) == 0) {
            return pos;
        }
    }
    return -1;
}

// The result is kept as out (its finished front, which ends with the latest
// replacement) followed by the untouched rest of the input. The search
// position never lies more than len(find) - 1 bytes before the end of out, so
// a match either starts in that short tail of out or lies wholly in the rest.
// This gives the same result as replacing inside one buffer, in linear time.
BasicString ReplaceAll(TextView text, TextView find, TextView replacement) {
    const int64_t findLength = Len(find);
    const int64_t replacementLength = Len(replacement);
    BasicString out;
    const char* rest = text.text;
    int64_t restLength = Len(text);
    if (findLength == 0) return CopyOf(rest, static_cast<int32_t>(restLength));
    if (!RoomFor(out, restLength)) return out;

    int64_t p = 0;  // search position in out + rest; never beyond the end of out
    while (p < out.length + restLength) {
        const int64_t outLength = out.length;
        int64_t q = -1;
        for (int64_t i = p; i < outLength && q < 0; ++i) {
            if (MatchesAcross(out.text, outLength, i, rest, restLength, find.text, findLength)) q = i;
        }
        int64_t consumed;  // bytes of rest that the found occurrence covers
        if (q >= 0) {
            consumed = findLength - (outLength - q);
            StringTruncate(out, static_cast<int32_t>(q));
        } else {
            const int32_t found = HorspoolSearch(rest, static_cast<int32_t>(restLength), find.text,
                                                 static_cast<int32_t>(findLength));
            if (found < 0) break;
            q = outLength + found;
            consumed = found + findLength;
            if (!AppendBytes(out, rest, found)) return out;
        }
        rest += consumed;
        restLength -= consumed;
        if (!AppendBytes(out, replacement.text, replacementLength)) return out;

        if (findLength == replacementLength) {
            p = q + findLength;
        } else {
            // Resume inside the inserted text: a match may begin in its last
            // len(find) - 1 bytes, or (for a shorter replacement) before it.
            p = std::max(int64_t{0}, q + replacementLength - findLength + 1);
        }
    }
    AppendBytes(out, rest, restLength);
    return out;
}

const char* FindFirstOf(const char* text, const char* set) {
    if (text == nullptr || set == nullptr) return nullptr;
    return std::strpbrk(text, set);
}

const char* FindFirstNotOf(const char* text, const char* set) {
    if (text == nullptr) return nullptr;
    const char* found = text + (set == nullptr ? 0 : std::strspn(text, set));
    return *found != 0 ? found : nullptr;
}

BasicString CharToText(int32_t code) {
    BasicString result;
    StringAppendChar(result, static_cast<char>(static_cast<unsigned char>(code & 0xFF)));
    return result;
}

int32_t CodeAt(TextView text, int32_t position) {
    if (position < 0 || position >= Len(text)) return 0;
    return ByteAt(text.text, position);
}

int32_t FirstCode(const char* text) { return text == nullptr ? 0 : static_cast<unsigned char>(text[0]); }

void StripTrailingControls(BasicString& s) {
    while (s.length > 0 && static_cast<unsigned char>(s.text[s.length - 1]) < 32) {
        s.length -= 1;
        s.text[s.length] = 0;
    }
}
