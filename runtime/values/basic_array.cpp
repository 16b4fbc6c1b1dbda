#include "runtime/values/basic_array.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/host/debug_log.h"
#include "runtime/host/program_end.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_text.h"

namespace {

template <typename T>
constexpr bool kIsText = std::is_same_v<T, BasicString>;

// Numbers grow their storage in steps of 8 elements and keep one step even
// when empty; texts and bytes grow in steps of 64 and free it when empty.
template <typename T>
constexpr bool kIsNumber = std::is_same_v<T, double> || std::is_same_v<T, int32_t>;

template <typename T>
constexpr int64_t kGrowStep = kIsNumber<T> ? 8 : 64;

// A dimension that is not used (size 0) counts as one index, 0.
int64_t Extent(int32_t size) { return size > 0 ? size : 1; }

// Sizes as ArrayDim stores them, with the element count in 64 bits; a count
// that does not fit 32 bits saturates at kTooMany.
constexpr int64_t kTooMany = int64_t{INT32_MAX} + 1;

struct Shape {
    int32_t size1, size2, size3, size4;
    int64_t count;
};

Shape MakeShape(int32_t a, int32_t b, int32_t c, int32_t d) {
    Shape shape{std::max(a, 0), std::max(b, 0), std::max(c, 0), std::max(d, 0), 0};
    int64_t count = shape.size1;
    for (const int32_t size : {shape.size2, shape.size3, shape.size4}) {
        count *= Extent(size);  // both factors are at most 2^31: no 64-bit overflow
        if (count > INT32_MAX) {
            count = kTooMany;
            break;
        }
    }
    shape.count = count;
    return shape;
}

template <typename T>
void SetShape(BasicArray<T>& array, const Shape& shape) {
    array.size1 = shape.size1;
    array.size2 = shape.size2;
    array.size3 = shape.size3;
    array.size4 = shape.size4;
    // Strides multiply with the extents, as the count does, so that an unused
    // middle dimension cannot make later indices share elements. Each stride is
    // a prefix of the count's product and so fits.
    const int64_t stride2 = int64_t{shape.size1} * Extent(shape.size2);
    array.stride1 = shape.size1;
    array.stride2 = static_cast<int32_t>(stride2);
    array.stride3 = static_cast<int32_t>(stride2 * Extent(shape.size3));
    array.count = static_cast<int32_t>(shape.count);
    array.dims = shape.size4 != 0 ? 4 : shape.size3 != 0 ? 3 : shape.size2 != 0 ? 2 : shape.size1 > 0 ? 1 : 0;
}

template <typename T>
void ClearShape(BasicArray<T>& array) {
    array.stride1 = array.stride2 = array.stride3 = 0;
    array.size1 = array.size2 = array.size3 = array.size4 = 0;
    array.count = 0;
    array.dims = 0;
}

void RaiseOutOfMemory() {
    SetLastError(kErrorOutOfMemory);
    EndProgram();
}

// Numbers come zeroed, texts constructed empty.
template <typename T>
T* NewStorage(int64_t capacity) {
    return new (std::nothrow) T[static_cast<size_t>(capacity)]();
}

template <typename T>
void ClearElement(T& element) {
    if constexpr (kIsText<T>) {
        static const BasicString empty;
        StringAssign(element, empty);  // keeps the element's block
    } else {
        element = 0;
    }
}

// Exchanging two texts exchanges their fields: no bytes are copied and
// nothing can fail.
void SwapFields(BasicString& a, BasicString& b) {
    std::swap(a.text, b.text);
    std::swap(a.capacity, b.capacity);
    std::swap(a.length, b.length);
}

// What a failed access yields when the program end returns (an error raised
// during the clean-up): one element per kind, outside every array, reset on
// every use.
template <typename T>
T& ScratchElement() {
    static T scratch{};
    if constexpr (kIsText<T>) {
        StringRelease(scratch);
    } else {
        scratch = 0;
    }
    return scratch;
}

void AppendBracket(BasicString& line, int32_t value) {
    StringAppend(line, "[");
    StringAppend(line, FormatFixed(4, 0, value));
    StringAppend(line, "]");
}

int Order(TextCompare compare, const BasicString& a, const BasicString& b) {
    return compare != nullptr ? compare(a, b) : std::strcmp(a.text, b.text);
}

}  // namespace

template <typename T>
void ArrayRelease(BasicArray<T>& array) {
    delete[] array.data;  // texts are released by their destructors
    array.data = nullptr;
    array.capacity = 0;
    ClearShape(array);
}

template <typename T>
void ArrayDim(BasicArray<T>& array, int32_t size1, int32_t size2, int32_t size3, int32_t size4) {
    const Shape shape = MakeShape(size1, size2, size3, size4);
    if (shape.count == kTooMany) {
        RaiseOutOfMemory();
        return;  // only during the program end: the array stays as it was
    }
    if (array.capacity < shape.count || size1 <= 0) {
        // New storage first, so that a failure leaves the array untouched.
        T* block = nullptr;
        int64_t capacity = 0;
        if (shape.count > 0 || kIsNumber<T>) {
            capacity = shape.count / kGrowStep<T> * kGrowStep<T> + kGrowStep<T>;
            if (capacity <= INT32_MAX) block = NewStorage<T>(capacity);
            if (block == nullptr) {
                RaiseOutOfMemory();
                return;
            }
        }
        delete[] array.data;
        array.data = block;
        array.capacity = static_cast<int32_t>(capacity);
    } else {
        std::for_each(array.data, array.data + shape.count, ClearElement<T>);
    }
    SetShape(array, shape);
}

template <typename T>
void ArrayRedim(BasicArray<T>& array, int32_t size1, int32_t size2, int32_t size3, int32_t size4) {
    if (size1 < 1) {
        ClearShape(array);  // the storage and capacity remain for later growth
        return;
    }
    BasicArray<T> fresh;
    ArrayDim(fresh, size1, size2, size3, size4);
    if (fresh.data == nullptr) return;  // out of memory during the program end

    // An array without elements (never sized, or emptied above) has nothing to
    // carry over, whatever its storage still holds.
    if (array.count > 0) {
        const int64_t n1 = std::min(array.size1, fresh.size1);
        const int64_t n2 = std::min(Extent(array.size2), Extent(fresh.size2));
        // Text arrays carry over the first two dimensions only.
        const int64_t n3 = kIsText<T> ? 1 : std::min(Extent(array.size3), Extent(fresh.size3));
        const int64_t n4 = kIsText<T> ? 1 : std::min(Extent(array.size4), Extent(fresh.size4));
        // Offsets from the sizes, not the strides: ArrayPush leaves the strides
        // of a one-dimensional array behind.
        const int64_t oldRow = array.size1, oldPlane = oldRow * Extent(array.size2);
        const int64_t oldCube = oldPlane * Extent(array.size3);
        const int64_t newRow = fresh.size1, newPlane = newRow * Extent(fresh.size2);
        const int64_t newCube = newPlane * Extent(fresh.size3);
        for (int64_t l = 0; l < n4; ++l) {
            for (int64_t k = 0; k < n3; ++k) {
                for (int64_t j = 0; j < n2; ++j) {
                    T* from = array.data + j * oldRow + k * oldPlane + l * oldCube;
                    T* to = fresh.data + j * newRow + k * newPlane + l * newCube;
                    for (int64_t i = 0; i < n1; ++i) {
                        if constexpr (kIsText<T>) {
                            SwapFields(to[i], from[i]);  // the old storage is freed below
                        } else {
                            to[i] = from[i];
                        }
                    }
                }
            }
        }
    }
    delete[] array.data;
    array.data = fresh.data;
    array.capacity = fresh.capacity;
    SetShape(array, Shape{fresh.size1, fresh.size2, fresh.size3, fresh.size4, fresh.count});
    fresh.data = nullptr;
}

template <typename T>
T& ArrayElement(BasicArray<T>& array, int32_t i, int32_t j, int32_t k, int32_t l) {
    if (i < 0) i += array.size1;  // -1 is the last element; size1 >= 0, so no overflow
    bool valid = array.data != nullptr && i >= 0 && i < array.size1 && j >= 0 && j < Extent(array.size2) &&
                 k >= 0 && k < Extent(array.size3) && l >= 0 && l < Extent(array.size4);
    if (valid) {
        const int64_t offset = i + int64_t{j} * array.stride1 + int64_t{k} * array.stride2 +
                               int64_t{l} * array.stride3;
        if (offset < array.count) return array.data[offset];
    }
    ArrayBoundsReport(array, i, j, k, l);
    SetLastError(kErrorOutOfBounds);
    EndProgram();
    return ScratchElement<T>();
}

template <typename T>
int32_t ArraySize(const BasicArray<T>& array, int32_t dimension) {
    switch (dimension) {
        case 0: return array.size1;
        case 1: return array.size2;
        case 2: return array.size3;
        case 3: return array.size4;
        default: return 0;
    }
}

template <typename T>
void ArrayCopy(BasicArray<T>& target, const BasicArray<T>& source) {
    if (&target == &source) return;  // dimensioning would clear the source
    ArrayDim(target, source.size1, source.size2, source.size3, source.size4);
    if (target.count != source.count) return;  // out of memory during the program end
    for (int32_t n = 0; n < source.count; ++n) {
        if constexpr (kIsText<T>) {
            StringAssign(target.data[n], source.data[n]);
        } else {
            target.data[n] = source.data[n];
        }
    }
}

template <typename T>
void ArrayBoundsReport(const BasicArray<T>& array, int32_t i, int32_t j, int32_t k, int32_t l) {
    BasicString bounds("bounds: ");
    BasicString access("access: ");
    AppendBracket(bounds, array.size1);
    AppendBracket(access, i);
    if (array.size2 > 0) {
        AppendBracket(bounds, array.size2);
        AppendBracket(access, j);
    }
    if (array.size3 > 0) {
        AppendBracket(bounds, array.size3);
        AppendBracket(access, k);
        if (array.size4 > 0) {
            AppendBracket(bounds, array.size4);
            AppendBracket(access, l);
        }
    }
    StringAppend(bounds, "\n");
    StringAppend(access, "\n");
    DebugOutput(bounds.text);
    DebugOutput(access.text);
    std::fprintf(stderr, "%s", bounds.text);
    std::fprintf(stderr, "%s", access.text);
}

template <typename T>
void ArrayFromList(BasicArray<T>& array, int32_t count, const T* values) {
    ArrayDim(array, count, 0, 0, 0);
    if (values == nullptr || count <= 0 || array.count != count) return;
    for (int32_t n = 0; n < count; ++n) {
        if constexpr (kIsText<T>) {
            StringAssign(array.data[n], values[n]);
        } else {
            array.data[n] = values[n];
        }
    }
}

void ArrayFromList(BasicArray<BasicString>& array, int32_t count, const char* const* values) {
    ArrayDim(array, count, 0, 0, 0);
    if (values == nullptr || count <= 0 || array.count != count) return;
    for (int32_t n = 0; n < count; ++n) StringAssignText(array.data[n], values[n]);
}

void ArrayPush(BasicArray<BasicString>& array, const BasicString& text) {
    if (array.dims > 1) {
        SetLastError(kErrorArrayShape);
        EndProgram();
        return;
    }
    // The text may be one of the array's own elements, which growing moves.
    const bool inside = array.data != nullptr && &text >= array.data && &text < array.data + array.capacity;
    const BasicString ownCopy = inside ? text : BasicString();
    const BasicString& source = inside ? ownCopy : text;

    if (int64_t{array.size1} + 1 < array.capacity) {
        // A one-dimensional array: its count is its size; the strides stay.
        array.size1 += 1;
        array.count += 1;
        array.dims = 1;
    } else {
        const int32_t before = array.size1;
        if (before == INT32_MAX) {
            RaiseOutOfMemory();
            return;
        }
        ArrayRedim(array, before + 1, 0, 0, 0);
        if (array.size1 != before + 1) return;  // out of memory during the program end
    }
    StringAssign(array.data[array.size1 - 1], source);
}

void ArraySort(BasicString* first, BasicString* last, TextCompare compare) {
    if (first == nullptr || last == nullptr || last <= first) return;
    BasicString* const run = first;
    std::ptrdiff_t lo = 0;
    std::ptrdiff_t hi = last - first;
    // Quicksort with the last element's value as pivot. The median of the
    // first, middle and last element is moved there first, so that sorted and
    // reversed runs take n log n steps, not n squared (equal elements may end in
    // any order). The smaller part is sorted by recursion and the larger one by
    // the loop, so the stack stays logarithmic. Both scans stop at the run's
    // ends, so a compare function that contradicts itself cannot lead them
    // outside it.
    while (lo < hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        if (Order(compare, run[mid], run[lo]) < 0) SwapFields(run[mid], run[lo]);
        if (Order(compare, run[hi], run[lo]) < 0) SwapFields(run[hi], run[lo]);
        if (Order(compare, run[mid], run[hi]) < 0) SwapFields(run[mid], run[hi]);
        const BasicString& pivot = run[hi];  // stays in place until the partition ends
        std::ptrdiff_t i = lo;
        std::ptrdiff_t j = hi - 1;
        for (;;) {
            while (i < hi && Order(compare, run[i], pivot) < 0) ++i;
            while (j > lo && Order(compare, run[j], pivot) > 0) --j;
            if (i >= j) break;
            SwapFields(run[i], run[j]);
            ++i;
            --j;
        }
        if (i != hi) SwapFields(run[i], run[hi]);
        if (i - lo < hi - i) {
            if (lo < i - 1) ArraySort(run + lo, run + i - 1, compare);
            lo = i + 1;
        } else {
            if (i + 1 < hi) ArraySort(run + i + 1, run + hi, compare);
            hi = i - 1;
        }
    }
}

#define MZ_ARRAY_KIND(T)                                                                   \
    template void ArrayRelease<T>(BasicArray<T>&);                                         \
    template void ArrayDim<T>(BasicArray<T>&, int32_t, int32_t, int32_t, int32_t);         \
    template void ArrayRedim<T>(BasicArray<T>&, int32_t, int32_t, int32_t, int32_t);       \
    template T& ArrayElement<T>(BasicArray<T>&, int32_t, int32_t, int32_t, int32_t);       \
    template int32_t ArraySize<T>(const BasicArray<T>&, int32_t);                          \
    template void ArrayCopy<T>(BasicArray<T>&, const BasicArray<T>&);                      \
    template void ArrayBoundsReport<T>(const BasicArray<T>&, int32_t, int32_t, int32_t, int32_t);

MZ_ARRAY_KIND(double)
MZ_ARRAY_KIND(int32_t)
MZ_ARRAY_KIND(uint8_t)
MZ_ARRAY_KIND(BasicString)

template void ArrayFromList<double>(BasicArray<double>&, int32_t, const double*);
template void ArrayFromList<int32_t>(BasicArray<int32_t>&, int32_t, const int32_t*);
template void ArrayFromList<BasicString>(BasicArray<BasicString>&, int32_t, const BasicString*);
