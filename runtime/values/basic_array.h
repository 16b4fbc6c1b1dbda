// BasicArray: the array value of generated code. Up to four dimensions, the
// first index varying fastest, a bounds check on every access. Elements are
// doubles, 32-bit integers, bytes or texts; the operations are the same free
// functions for every kind (instantiated for those four in the source).
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

template <typename T>
struct BasicArray;

// Frees the storage (texts released) and leaves the array as a fresh one.
template <typename T>
void ArrayRelease(BasicArray<T>& array);

template <typename T>
struct BasicArray {
    T* data = nullptr;    // element storage; null when there is none
    int32_t stride1 = 0;  // elements per unit of the second index
    int32_t stride2 = 0;  // ... of the third index
    int32_t stride3 = 0;  // ... of the fourth index
    int32_t size1 = 0;    // sizes of the four dimensions; 0 for one not used
    int32_t size2 = 0;
    int32_t size3 = 0;
    int32_t size4 = 0;
    int32_t count = 0;     // size1 x max(1, size2) x max(1, size3) x max(1, size4)
    int32_t dims = 0;      // the highest dimension in use, 0 when none
    int32_t capacity = 0;  // elements the storage holds

    BasicArray() = default;
    BasicArray(const BasicArray&) = delete;  // generated code copies with ArrayCopy
    BasicArray& operator=(const BasicArray&) = delete;
    ~BasicArray() { ArrayRelease(*this); }  // global arrays are released at program end
};

// Sizes the array and clears every element. Sizes below 0 count as 0; the
// storage is kept when it is large enough.
template <typename T>
void ArrayDim(BasicArray<T>& array, int32_t size1, int32_t size2 = 0, int32_t size3 = 0, int32_t size4 = 0);

// Resizes, keeping the elements whose indices fit both the old and the new
// sizes (text arrays keep only those of the first two dimensions). A first size
// below 1 empties the array but keeps its storage.
template <typename T>
void ArrayRedim(BasicArray<T>& array, int32_t size1, int32_t size2 = 0, int32_t size3 = 0, int32_t size4 = 0);

// The element at (i, j, k, l) after the bounds check; a negative i counts from
// the end. A failed check reports, raises "out of bounds" and ends the program.
template <typename T>
T& ArrayElement(BasicArray<T>& array, int32_t i, int32_t j = 0, int32_t k = 0, int32_t l = 0);

// size1 to size4 for dimension numbers 0 to 3; 0 for any other number.
template <typename T>
int32_t ArraySize(const BasicArray<T>& array, int32_t dimension);

// Dimensions the target like the source and copies every element.
template <typename T>
void ArrayCopy(BasicArray<T>& target, const BasicArray<T>& source);

// The "bounds:" and "access:" lines for a failed access, to an attached
// debugger and to standard error.
template <typename T>
void ArrayBoundsReport(const BasicArray<T>& array, int32_t i, int32_t j, int32_t k, int32_t l);

// ArrayDim(array, count) and then element n = values[n]. Integer, double and
// text arrays.
template <typename T>
void ArrayFromList(BasicArray<T>& array, int32_t count, const T* values);
void ArrayFromList(BasicArray<BasicString>& array, int32_t count, const char* const* values);

// Appends one text to a one-dimensional text array; the storage grows in steps
// of 64 elements. A multi-dimensional array raises error 8 and ends the program.
void ArrayPush(BasicArray<BasicString>& array, const BasicString& text);

// Orders two texts: negative when the first belongs before the second.
using TextCompare = int (*)(const BasicString& first, const BasicString& second);

// Sorts the texts from first to last inclusive in place, ascending by strcmp
// or by compare when one is given. Equal texts end in any order.
void ArraySort(BasicString* first, BasicString* last, TextCompare compare = nullptr);
