// BasicString: the text value of generated code. A counted, heap-backed byte
// string that is always also zero-terminated, so its text can go to platform
// calls without copying. Empty values share one static block and never
// allocate; every copy copies bytes (no sharing, no reference count).
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <string_view>

// Sixteen zero bytes that every empty value points at. Never written, never freed.
extern const char SharedEmptyText[16];

struct BasicString {
    char* text;         // the bytes, followed by one zero byte
    uint32_t capacity;  // bytes owned at text, terminator included; 0 for SharedEmptyText
    int32_t length;     // bytes before the terminator

    BasicString() noexcept;
    BasicString(const char* zeroTerminated);  // NOLINT: texts convert freely, as in generated code
    BasicString(const BasicString& other);
    BasicString(BasicString&& other) noexcept;
    // Assignment is StringAssign, also from a temporary: the block is kept.
    BasicString& operator=(const BasicString& other);
    ~BasicString();

    std::string_view View() const { return {text, static_cast<size_t>(length)}; }
};

// A text argument: a BasicString (its length counts) or a zero-terminated text
// (counted up to its zero byte). A null pointer reads as the empty text.
struct TextView {
    const char* text;
    int32_t length;

    TextView(const BasicString& s) : text(s.text), length(s.length) {}  // NOLINT
    TextView(const char* z);                                            // NOLINT
    TextView(const char* bytes, int32_t count) : text(bytes), length(count) {}
};

// Core operations.
void StringInitEmpty(BasicString& s);
void StringFromText(BasicString& s, const char* zeroTerminated);
void StringCopy(BasicString& s, const BasicString& source);
void StringRelease(BasicString& s);
// Makes room for n bytes plus the terminator; false when n cannot be held
// (the out-of-memory error has then been raised and s is unchanged).
bool StringReserve(BasicString& s, int64_t n, bool keep);
void StringAssign(BasicString& s, const BasicString& source);
void StringAssignText(BasicString& s, const char* zeroTerminated);
void StringAppend(BasicString& s, TextView source);
void StringAppend(BasicString& s, int32_t number);
void StringAppend(BasicString& s, float number);
void StringAppend(BasicString& s, double number);
void StringAppendChar(BasicString& s, char byte);
void StringRecount(BasicString& s);
char* StringWritableBuffer(BasicString& s, int32_t n);
void StringTruncate(BasicString& s, int32_t n);
int32_t StringTextLength(const BasicString& s);
void StringFromWide(BasicString& s, const wchar_t* wide);
const wchar_t* StringToWide(const BasicString& s);

// Concatenation: a new value, left then right; numbers become text first.
BasicString StringConcat(TextView left, TextView right);
BasicString StringConcat(TextView left, int32_t right);
BasicString StringConcat(TextView left, float right);
BasicString StringConcat(TextView left, double right);
BasicString StringConcat(int32_t left, TextView right);
BasicString StringConcat(float left, TextView right);
BasicString StringConcat(double left, TextView right);

// Comparison of texts: strcmp order (unsigned bytes, up to the first zero byte).
enum class Compare { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };
int CompareOrder(Compare op, int order);  // 1 when a strcmp-like order satisfies op, else 0
int CompareTexts(Compare op, TextView left, TextView right);
int StringEquals(const BasicString& left, const BasicString& right);  // lengths and bytes
int StringCompareRaw(const BasicString& left, const char* right);     // the strcmp result

bool operator==(const BasicString& left, const BasicString& right);
bool operator==(const BasicString& left, const char* right);
std::strong_ordering operator<=>(const BasicString& left, const BasicString& right);
std::strong_ordering operator<=>(const BasicString& left, const char* right);
