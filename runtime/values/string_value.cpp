/*
 * Implements BasicString's storage rules: a value either points at the shared static empty text
 * with capacity 0 or owns a malloc'd block whose capacity is a multiple of 16 and which holds a
 * zero byte after the length. StringReserve is the one place that allocates; constructors,
 * assignment, appends and conversions go through it. When a block cannot be had, it raises the
 * out-of-memory error and ends the program. Wide conversions use the C library's locale-dependent
 * multibyte functions, and StringToWide hands out one static buffer that each call reuses.
 */
#include "runtime/values/string_value.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <utility>

#include "runtime/host/program_end.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_text.h"

// Every value pointing here has capacity 0, so StringReserve always replaces this block rather
// than writing into it, and OwnsBlock keeps it from being freed.
alignas(16) const char SharedEmptyText[16] = {};

namespace {

char* EmptyText() { return const_cast<char*>(SharedEmptyText); }

// A null text also counts as not owned, so releasing a zeroed value frees nothing.
bool OwnsBlock(const BasicString& s) { return s.text != nullptr && s.text != SharedEmptyText; }

// The longest text a value can hold: its length is a signed 32-bit count and
// its capacity, a multiple of 16 above it, must fit too.
constexpr int64_t kMaxTextLength = INT32_MAX - 32;

}  // namespace

// Lengths above INT32_MAX are held at INT32_MAX so the count stays a non-negative int32.
TextView::TextView(const char* z) : text(z ? z : ""), length(0) {
    size_t n = std::strlen(text);
    length = n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

BasicString::BasicString() noexcept : text(EmptyText()), capacity(0), length(0) {}

BasicString::BasicString(const char* zeroTerminated) : BasicString() {
    StringFromText(*this, zeroTerminated);
}

BasicString::BasicString(const BasicString& other) : BasicString() { StringCopy(*this, other); }

// Takes the block as it is and leaves other on the shared empty text, so other's destructor frees
// nothing.
BasicString::BasicString(BasicString&& other) noexcept
    : text(other.text), capacity(other.capacity), length(other.length) {
    StringInitEmpty(other);
}

BasicString& BasicString::operator=(const BasicString& other) {
    StringAssign(*this, other);
    return *this;
}

BasicString::~BasicString() { StringRelease(*this); }

// Frees nothing; StringRelease is the call that frees an owned block before resetting.
void StringInitEmpty(BasicString& s) {
    s.text = EmptyText();
    s.capacity = 0;
    s.length = 0;
}

// An empty or null source leaves s empty with no allocation; otherwise the copy includes the
// source's own terminator.
void StringFromText(BasicString& s, const char* zeroTerminated) {
    StringInitEmpty(s);
    TextView source(zeroTerminated);
    if (source.length > 0 && StringReserve(s, source.length, false)) {
        std::memcpy(s.text, source.text, static_cast<size_t>(source.length) + 1);
        s.length = source.length;
    }
}

void StringCopy(BasicString& s, const BasicString& source) {
    StringInitEmpty(s);
    if (source.length > 0 && StringReserve(s, source.length, false)) {
        std::memcpy(s.text, source.text, static_cast<size_t>(source.length));
        s.text[source.length] = 0;
        s.length = source.length;
    }
}

void StringRelease(BasicString& s) {
    if (OwnsBlock(s)) std::free(s.text);
    StringInitEmpty(s);
}

bool StringReserve(BasicString& s, int64_t n, bool keep) {
    // n <= 0 needs no room, and a capacity covering n bytes plus the terminator is kept as it is.
    if (n <= 0 || static_cast<int64_t>(s.capacity) >= n + 1) return true;
    if (n > kMaxTextLength) {
        SetLastError(kErrorOutOfMemory);
        EndProgram();
        return false;
    }
    // The smallest multiple of 16 strictly greater than n + 1.
    const int64_t newCapacity = ((n + 1) & ~int64_t{15}) + 16;
    // Example: n = 20 gives (21 & ~15) + 16 = 32 bytes; n = 15 gives (16 & ~15) + 16 = 32, so an
    // exact multiple of 16 still gets a spare 16 bytes.
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(newCapacity)));
    if (block == nullptr) {
        SetLastError(kErrorOutOfMemory);
        EndProgram();
        return false;
    }
    // With keep, the old bytes move with a fresh terminator; the length field is left as it was
    // and still matches them.
    if (keep && s.length > 0) {
        std::memcpy(block, s.text, static_cast<size_t>(s.length));
        block[s.length] = 0;
    } else {
        std::memset(block, 0, 4);  // reads as empty; the caller sets the length
    }
    // The old block is freed only after its bytes were copied out.
    if (OwnsBlock(s)) std::free(s.text);
    s.text = block;
    s.capacity = static_cast<uint32_t>(newCapacity);
    return true;
}

void StringAssign(BasicString& s, const BasicString& source) {
    // The same block means self-assignment, so there is nothing to copy.
    if (s.text == source.text) return;
    if (source.length > 0) {
        // A block already large enough is overwritten in place; a smaller one is replaced without
        // keeping its bytes.
        if (!StringReserve(s, source.length, false)) return;
        s.length = source.length;
        std::memcpy(s.text, source.text, static_cast<size_t>(source.length) + 1);
    } else {
        // An empty source keeps an owned block and only clears it, so later assignments can reuse
        // it.
        if (OwnsBlock(s)) s.text[0] = 0;
        s.length = 0;
    }
}

void StringAssignText(BasicString& s, const char* zeroTerminated) {
    BasicString fresh(zeroTerminated);  // built first: the text may lie inside s
    // After the swaps fresh holds s's old block, and its destructor frees it.
    std::swap(s.text, fresh.text);
    std::swap(s.capacity, fresh.capacity);
    std::swap(s.length, fresh.length);
}

void StringAppend(BasicString& s, TextView source) {
    if (source.length <= 0) return;
    // The source may lie inside s itself (s appended to s, or a text pointing
    // into it): find it again in the new block after a reallocation.
    const bool inside = OwnsBlock(s) && source.text >= s.text && source.text < s.text + s.capacity;
    const std::ptrdiff_t offset = inside ? source.text - s.text : 0;
    // Example: s of length 5 appended to itself has offset 0; after growth, from points at the new
    // block and the 5 bytes land at positions 5 to 9.
    if (!StringReserve(s, int64_t{s.length} + source.length, true)) return;
    const char* from = inside ? s.text + offset : source.text;
    std::memmove(s.text + s.length, from, static_cast<size_t>(source.length));
    s.length += source.length;
    s.text[s.length] = 0;
}

// The converted number lives in a temporary that lasts until the append returns, so the view stays
// valid.
void StringAppend(BasicString& s, int32_t number) { StringAppend(s, TextView(IntToText(number))); }
void StringAppend(BasicString& s, float number) { StringAppend(s, TextView(FloatToText(number))); }
void StringAppend(BasicString& s, double number) { StringAppend(s, TextView(NumberToText(number))); }

void StringAppendChar(BasicString& s, char byte) {
    if (!StringReserve(s, int64_t{s.length} + 1, true)) return;
    s.text[s.length] = byte;
    s.length += 1;
    s.text[s.length] = 0;
}

// Re-derives the length after bytes were written directly: the first zero byte within the capacity
// ends the text; with none, the last byte is forced to zero and the length is capacity - 1.
void StringRecount(BasicString& s) {
    if (s.capacity == 0) {
        s.length = 0;
        return;
    }
    const void* zero = std::memchr(s.text, 0, s.capacity);
    if (zero != nullptr) {
        s.length = static_cast<int32_t>(static_cast<const char*>(zero) - s.text);
    } else {
        s.text[s.capacity - 1] = 0;
        s.length = static_cast<int32_t>(s.capacity - 1);
    }
}

// The length is not changed here; StringRecount can derive it once the caller has written its
// bytes.
char* StringWritableBuffer(BasicString& s, int32_t n) {
    // At least one byte, so that a writer may always store a terminator.
    StringReserve(s, n > 1 ? n : 1, true);
    return s.text;
}

// A negative n, or one not below the length, leaves s unchanged, so truncation never lengthens a
// value.
void StringTruncate(BasicString& s, int32_t n) {
    if (n >= 0 && n < s.length) {
        s.text[n] = 0;
        s.length = n;
    }
}

// Counts up to the first zero byte, which can be shorter than length when the bytes hold embedded
// zeros.
int32_t StringTextLength(const BasicString& s) { return TextView(s.text).length; }

void StringFromWide(BasicString& s, const wchar_t* wide) {
    StringRelease(s);
    if (wide == nullptr) return;
    const size_t wideLength = std::wcslen(wide);
    if (wideLength == 0) return;
    // A wide character may take several bytes in the current locale: measure first.
    std::mbstate_t state{};
    const wchar_t* cursor = wide;
    const size_t bytes = std::wcsrtombs(nullptr, &cursor, 0, &state);
    if (bytes == static_cast<size_t>(-1) || bytes == 0) return;  // unconvertible: empty value
    if (!StringReserve(s, static_cast<int64_t>(bytes), false)) return;
    // The measuring call advanced the state and cursor, so both start over for the real
    // conversion.
    state = {};
    cursor = wide;
    // bytes + 1 lets the converter store the terminator too; the explicit store below keeps it in
    // place regardless.
    std::wcsrtombs(s.text, &cursor, bytes + 1, &state);
    s.text[bytes] = 0;
    s.length = static_cast<int32_t>(bytes);
}

const wchar_t* StringToWide(const BasicString& s) {
    // One static buffer: the next call overwrites it.
    static wchar_t* buffer = nullptr;
    static size_t bufferSize = 0;
    // A multibyte text never gives more wide characters than it has bytes, so length + 1 covers
    // any result and its terminator.
    const size_t needed = static_cast<size_t>(s.length) + 1;
    if (needed > bufferSize) {
        wchar_t* grown = static_cast<wchar_t*>(std::realloc(buffer, needed * sizeof(wchar_t)));
        // On allocation failure the old buffer stays allocated and an empty wide text is returned.
        if (grown == nullptr) return L"";
        buffer = grown;
        bufferSize = needed;
    }
    std::mbstate_t state{};
    const char* cursor = s.text;
    const size_t count = std::mbsrtowcs(buffer, &cursor, needed, &state);
    // An invalid multibyte sequence leaves an empty wide text.
    buffer[count == static_cast<size_t>(-1) ? 0 : count] = 0;
    return buffer;
}

namespace {

BasicString Joined(TextView left, TextView right) {
    BasicString result;
    StringAppend(result, left);
    StringAppend(result, right);
    return result;
}

}  // namespace

BasicString StringConcat(TextView left, TextView right) { return Joined(left, right); }
BasicString StringConcat(TextView left, int32_t right) { return Joined(left, IntToText(right)); }
BasicString StringConcat(TextView left, float right) { return Joined(left, FloatToText(right)); }
BasicString StringConcat(TextView left, double right) { return Joined(left, NumberToText(right)); }
BasicString StringConcat(int32_t left, TextView right) { return Joined(IntToText(left), right); }
BasicString StringConcat(float left, TextView right) { return Joined(FloatToText(left), right); }
BasicString StringConcat(double left, TextView right) { return Joined(NumberToText(left), right); }

// Example: a strcmp result of -3 with Compare::LessEqual gives 1. A value outside the six
// enumerators gives 0.
int CompareOrder(Compare op, int order) {
    switch (op) {
        case Compare::Equal: return order == 0;
        case Compare::NotEqual: return order != 0;
        case Compare::Less: return order < 0;
        case Compare::Greater: return order > 0;
        case Compare::LessEqual: return order <= 0;
        case Compare::GreaterEqual: return order >= 0;
    }
    return 0;
}

// strcmp stops at the first zero byte, so the views' counted lengths play no part here.
int CompareTexts(Compare op, TextView left, TextView right) {
    return CompareOrder(op, std::strcmp(left.text, right.text));
}

int StringEquals(const BasicString& left, const BasicString& right) {
    return left.length == right.length &&
           std::memcmp(left.text, right.text, static_cast<size_t>(left.length)) == 0;
}

int StringCompareRaw(const BasicString& left, const char* right) {
    return std::strcmp(left.text, right ? right : "");
}

// strcmp order: two values that differ only after an embedded zero are equal here, while
// StringEquals tells them apart.
bool operator==(const BasicString& left, const BasicString& right) {
    return std::strcmp(left.text, right.text) == 0;
}

bool operator==(const BasicString& left, const char* right) {
    return StringCompareRaw(left, right) == 0;
}

std::strong_ordering operator<=>(const BasicString& left, const BasicString& right) {
    return std::strcmp(left.text, right.text) <=> 0;
}

std::strong_ordering operator<=>(const BasicString& left, const char* right) {
    return StringCompareRaw(left, right) <=> 0;
}
