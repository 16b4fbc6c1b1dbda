/*
 * Exercises the runtime's BasicArray of doubles, 32-bit integers, bytes and texts through the free
 * functions that size, index, resize, grow, fill, copy and sort it. Most tests build an array with
 * ArrayDim and then check its public fields (sizes, count, dims, strides, capacity, data)
 * directly, so they fix the exact layout and storage-growth rules. Error handling is checked two
 * ways: inside a fixture where the program end is already under way, so a failing call returns and
 * leaves its code in the last-error state, and in child processes where the same failure ends the
 * run. The last-error state and the deepest-frame global are shared between tests, so each test
 * that reads them first clears or resets them.
 */
#include "runtime/values/basic_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_text.h"
#include "support/program_ending.h"
#include "support/temp_dir.h"

namespace {

// Copies the string's view into a std::string so gtest can compare and print it.
std::string Text(const BasicString& s) { return std::string(s.View()); }

// ---------------------------------------------------------------------------
// Dimensioning: sizes, count, dims, strides and capacity for every kind.

struct DimCase {
    const char* name;
    int32_t a, b, c, d;
    int32_t size1, size2, size3, size4;
    int32_t count, dims;
    int32_t stride1, stride2;
    // Worked from the rows: one step beyond count / 8, so 10 gives 16, 8 gives 16 and 64 gives 72.
    int32_t numberCapacity;  // doubles and integers: steps of 8, at least 8
    // One step beyond count / 64 when count is positive, so 10 gives 64 and 64 gives 128, but 0
    // gives no storage at all.
    int32_t byteCapacity;    // bytes and texts: steps of 64, none when empty
};

const DimCase kDimCases[] = {
    {"ten", 10, 0, 0, 0, 10, 0, 0, 0, 10, 1, 10, 10, 16, 64},
    {"none", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0},
    {"negative first size", -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0},
    {"three by four", 3, 4, 0, 0, 3, 4, 0, 0, 12, 2, 3, 12, 16, 64},
    {"eight fits one step more", 8, 0, 0, 0, 8, 0, 0, 0, 8, 1, 8, 8, 16, 64},
    {"sixty-four", 64, 0, 0, 0, 64, 0, 0, 0, 64, 1, 64, 64, 72, 128},
    {"four dimensions", 2, 3, 4, 5, 2, 3, 4, 5, 120, 4, 2, 6, 128, 128},
    // A negative size counts as one index and is stored as 0.
    {"negative second size", 4, -3, 0, 0, 4, 0, 0, 0, 4, 1, 4, 4, 8, 64},
    {"negative third size", 4, 2, -1, 3, 4, 2, 0, 3, 24, 4, 4, 8, 32, 64},
    // An unused middle dimension still gives every later index its own elements.
    {"unused second of three", 4, 0, 3, 0, 4, 0, 3, 0, 12, 3, 4, 4, 16, 64},
    {"no rows of six", 0, 6, 0, 0, 0, 6, 0, 0, 0, 2, 0, 0, 8, 0},
};

template <typename T>
void CheckDim(const DimCase& c, int32_t expectedCapacity) {
    // A default array with no storage, so each row tests a first dimensioning.
    BasicArray<T> array;
    ArrayDim(array, c.a, c.b, c.c, c.d);
    EXPECT_EQ(array.size1, c.size1);
    EXPECT_EQ(array.size2, c.size2);
    EXPECT_EQ(array.size3, c.size3);
    EXPECT_EQ(array.size4, c.size4);
    EXPECT_EQ(array.count, c.count);
    EXPECT_EQ(array.dims, c.dims);
    EXPECT_EQ(array.stride1, c.stride1);
    EXPECT_EQ(array.stride2, c.stride2);
    // Only the sign of stride3 is checked, since the rows list just the first two strides.
    EXPECT_GE(array.stride3, 0);
    EXPECT_EQ(array.capacity, expectedCapacity);
    // Storage exists exactly when the expected capacity is non-zero.
    EXPECT_EQ(array.data == nullptr, expectedCapacity == 0);
    // Every slot up to capacity, not just up to count, must hold the default value.
    for (int32_t n = 0; n < array.capacity; ++n) EXPECT_EQ(array.data[n], T{}) << "element " << n;
}

// Numbers and bytes share the row's sizes but take different capacities: "four dimensions" has
// count 120, giving 128 for both, while "ten" gives 16 numbers but 64 bytes.
TEST(BasicArrayDim, SizesCountsStridesAndCapacityForEveryKind) {
    for (const DimCase& c : kDimCases) {
        SCOPED_TRACE(c.name);
        CheckDim<double>(c, c.numberCapacity);
        CheckDim<int32_t>(c, c.numberCapacity);
        CheckDim<uint8_t>(c, c.byteCapacity);
        CheckDim<BasicString>(c, c.byteCapacity);
    }
}

// Re-dimensioning into the same array when the new count fits the old capacity.
TEST(BasicArrayDim, FitsInTheCapacityReusesStorageAndClears) {
    BasicArray<double> numbers;
    ArrayDim(numbers, 10);
    for (int i = 0; i < 10; ++i) ArrayElement(numbers, i) = i + 1;
    const double* storage = numbers.data;
    // 3 by 5 is 15 elements, which fits the 16 allocated for 10, so the same block must be reused
    // and every old value zeroed.
    ArrayDim(numbers, 3, 5);
    EXPECT_EQ(numbers.data, storage);
    EXPECT_EQ(numbers.capacity, 16);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(numbers.data[i], 0.0) << i;

    BasicArray<BasicString> texts;
    ArrayDim(texts, 3);
    StringAssignText(ArrayElement(texts, 1), "kept block");
    const char* block = texts.data[1].text;
    const BasicString* textStorage = texts.data;
    // Two texts fit the capacity of 64 taken for three, so storage stays and element 1 is emptied
    // in place, keeping its text block.
    ArrayDim(texts, 2);
    EXPECT_EQ(texts.data, textStorage);
    EXPECT_EQ(texts.data[1].length, 0);
    EXPECT_STREQ(texts.data[1].text, "");
    EXPECT_EQ(texts.data[1].text, block);  // cleared, not freed
}

// Dimensioning to zero treats texts and numbers differently: text storage is released, number
// storage shrinks to one step.
TEST(BasicArrayDim, EmptyingFreesTextsAndKeepsOneNumberStep) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 5);
    StringAssignText(ArrayElement(texts, 4), "released");
    ArrayDim(texts, 0);
    EXPECT_EQ(texts.data, nullptr);
    EXPECT_EQ(texts.capacity, 0);

    BasicArray<int32_t> numbers;
    ArrayDim(numbers, 100);
    // Capacity drops from 104 (for 100 elements) to 8, with data still allocated.
    ArrayDim(numbers, 0);
    EXPECT_NE(numbers.data, nullptr);
    EXPECT_EQ(numbers.capacity, 8);
    EXPECT_EQ(numbers.count, 0);
}

TEST(BasicArrayRelease, LeavesAFreshArray) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 2, 3);
    StringAssignText(ArrayElement(texts, 1, 2), "gone");
    // Unlike ArrayDim(…, 0), release clears every shape field and the storage, and the array can
    // be dimensioned again afterwards.
    ArrayRelease(texts);
    EXPECT_EQ(texts.data, nullptr);
    EXPECT_EQ(texts.capacity, 0);
    EXPECT_EQ(texts.count, 0);
    EXPECT_EQ(texts.dims, 0);
    EXPECT_EQ(texts.size2, 0);
    EXPECT_EQ(texts.stride1, 0);
    ArrayDim(texts, 1);  // usable again
    EXPECT_EQ(texts.count, 1);
}

// ---------------------------------------------------------------------------
// Element access.

TEST(BasicArrayElement, FirstIndexVariesFastest) {
    BasicArray<int32_t> grid;
    // Element (i, j) of a 3 by 4 grid lives at i + 3 * j, so (2, 3) is slot 11.
    ArrayDim(grid, 3, 4);
    ArrayElement(grid, 2, 3) = 77;
    EXPECT_EQ(grid.data[11], 77);

    BasicArray<int32_t> cube;
    ArrayDim(cube, 2, 3, 4, 5);
    // Strides 2, 6 and 24 put (1, 2, 3, 4) at 1 + 4 + 18 + 96 = 119, the last of 120 elements.
    ArrayElement(cube, 1, 2, 3, 4) = 5;
    EXPECT_EQ(cube.data[1 + 2 * 2 + 3 * 6 + 4 * 24], 5);
    EXPECT_EQ(&ArrayElement(cube, 1, 2, 3, 4), &cube.data[cube.count - 1]);

    // An unused second dimension: the third index still has its own elements.
    BasicArray<int32_t> holed;
    // The unused second size counts as one index, so the third index steps by 4: (3, 0, 1) is 3 +
    // 4 = 7 and (3, 0, 2) is 3 + 8 = 11.
    ArrayDim(holed, 4, 0, 3);
    ArrayElement(holed, 3, 0, 1) = 1;
    ArrayElement(holed, 3, 0, 2) = 2;
    EXPECT_EQ(holed.data[7], 1);
    EXPECT_EQ(holed.data[11], 2);
}

TEST(BasicArrayElement, NegativeFirstIndexCountsFromTheEnd) {
    BasicArray<double> numbers;
    ArrayDim(numbers, 5);
    // The size is added to a negative first index: -1 + 5 = 4 and -5 + 5 = 0; -6 becomes -1 and
    // fails, as the bad-access table shows.
    EXPECT_EQ(&ArrayElement(numbers, -1), &numbers.data[4]);
    EXPECT_EQ(&ArrayElement(numbers, -5), &numbers.data[0]);
}

TEST(BasicArraySize, DimensionNumbers) {
    BasicArray<uint8_t> bytes;
    ArrayDim(bytes, 2, 3, 4, 5);
    const struct {
        int32_t dimension, size;
    } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 0}, {7, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ArraySize(bytes, c.dimension), c.size) << c.dimension;
}

// ---------------------------------------------------------------------------
// Resizing with ArrayRedim.

TEST(BasicArrayRedim, KeepsTheOverlapAndZeroesTheRest) {
    BasicArray<double> numbers;
    ArrayDim(numbers, 3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) ArrayElement(numbers, i, j) = 10 * j + i + 1;
    // Only the overlap of old and new shape survives: the first row's three values stay at the
    // same indexes and the two new slots are zero.
    ArrayRedim(numbers, 5, 1);
    EXPECT_EQ(numbers.count, 5);
    EXPECT_EQ(numbers.dims, 2);
    const double expected[] = {1, 2, 3, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ArrayElement(numbers, i, 0), expected[i]) << i;
}

TEST(BasicArrayRedim, NumbersKeepAllFourDimensionsTextsTheFirstTwo) {
    BasicArray<int32_t> numbers;
    BasicArray<BasicString> texts;
    ArrayDim(numbers, 2, 2, 2, 2);
    ArrayDim(texts, 2, 2, 2, 2);
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    // Each element gets a distinct value, e.g. (1, 1, 0, 0) holds 4 and (0, 0, 1,
                    // 0) holds 5.
                    const int value = i + 2 * j + 4 * k + 8 * l + 1;
                    ArrayElement(numbers, i, j, k, l) = value;
                    StringAssign(ArrayElement(texts, i, j, k, l), IntToText(value));
                }
    ArrayRedim(numbers, 3, 2, 2, 3);
    ArrayRedim(texts, 3, 2, 2, 3);
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) {
                    // Old elements are those with i below 2 and l below 2; j and k keep their size
                    // of 2.
                    const bool old = i < 2 && l < 2;
                    const int value = old ? i + 2 * j + 4 * k + 8 * l + 1 : 0;
                    EXPECT_EQ(ArrayElement(numbers, i, j, k, l), value);
                    // Texts keep their old value only where k and l are both 0, so (1, 1, 0, 0)
                    // still reads "4" while (0, 0, 1, 0) reads empty even though numbers keep 5
                    // there.
                    const bool keptText = old && k == 0 && l == 0;
                    EXPECT_EQ(Text(ArrayElement(texts, i, j, k, l)), keptText ? std::to_string(value) : "");
                }
}

TEST(BasicArrayRedim, BelowOneEmptiesButKeepsTheStorage) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 3, 2);
    const BasicString* storage = texts.data;
    // A first size below one empties the array regardless of the other sizes, but storage and its
    // capacity of 64 stay for reuse.
    ArrayRedim(texts, 0, 5);
    EXPECT_EQ(texts.count, 0);
    EXPECT_EQ(texts.dims, 0);
    EXPECT_EQ(texts.size2, 0);
    EXPECT_EQ(texts.stride1, 0);
    EXPECT_EQ(texts.data, storage);
    EXPECT_EQ(texts.capacity, 64);
}

// An emptied array still holds its old elements in storage; growing it again
// must not bring them back.
TEST(BasicArrayRedim, FromNoElementsCopiesNothing) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 3);
    StringAssignText(ArrayElement(texts, 0), "stale");
    // After emptying, the storage still holds "stale" in slot 0; the second resize must start from
    // zero copied elements.
    ArrayRedim(texts, 0);
    ArrayRedim(texts, 2);
    EXPECT_EQ(Text(ArrayElement(texts, 0)), "");

    BasicArray<double> numbers;
    ArrayDim(numbers, 4);
    ArrayElement(numbers, 0) = 9;
    // A negative size empties the array the same way as 0.
    ArrayRedim(numbers, -1);
    ArrayRedim(numbers, 4);
    EXPECT_EQ(ArrayElement(numbers, 0), 0.0);

    BasicArray<uint8_t> never;
    // Resizing an array that never had storage must allocate and zero it.
    ArrayRedim(never, 3);  // no storage at all before
    EXPECT_EQ(never.count, 3);
    EXPECT_EQ(ArrayElement(never, 2), 0);

    BasicArray<int32_t> noRows;
    // Count is 0 although size2 is 6, so the overlap copy must be empty rather than driven by the
    // second size.
    ArrayDim(noRows, 0, 6);  // count 0 but a second size
    ArrayRedim(noRows, 2, 6);
    EXPECT_EQ(ArrayElement(noRows, 0, 0), 0);
}

TEST(BasicArrayRedim, GrowingATextTableOneByOneKeepsEveryEntry) {
    BasicArray<BasicString> table;
    ArrayDim(table, 0);
    for (int n = 0; n < 200; ++n) {
        // Growing one element at a time crosses the capacity steps at 64, 128 and 192, so each
        // reallocation must carry every text already stored.
        ArrayRedim(table, n + 1);
        StringAssign(ArrayElement(table, n), IntToText(n));
    }
    for (int n = 0; n < 200; ++n) EXPECT_EQ(Text(ArrayElement(table, n)), std::to_string(n));
}

// ---------------------------------------------------------------------------
// ArrayPush, ArrayFromList, ArrayCopy.

TEST(BasicArrayPush, GrowsInStepsOfSixtyFour) {
    BasicArray<BasicString> texts;
    int reallocations = 0;
    const BasicString* storage = texts.data;
    // The first push allocates 64 slots; the next 62 fit, so only one reallocation happens.
    for (int n = 0; n < 63; ++n) {
        ArrayPush(texts, IntToText(n));
        if (texts.data != storage) ++reallocations;
        storage = texts.data;
    }
    EXPECT_EQ(reallocations, 1);
    EXPECT_EQ(texts.capacity, 64);
    EXPECT_EQ(texts.count, 63);
    EXPECT_EQ(texts.dims, 1);

    // The 64th element needs capacity (64 / 64 + 1) * 64 = 128, so storage moves and the first 63
    // texts must move with it.
    ArrayPush(texts, "sixty-four");
    EXPECT_NE(texts.data, storage);
    EXPECT_EQ(texts.capacity, 128);
    EXPECT_EQ(texts.size1, 64);
    for (int n = 0; n < 63; ++n) EXPECT_EQ(Text(ArrayElement(texts, n)), std::to_string(n));
    EXPECT_EQ(Text(ArrayElement(texts, -1)), "sixty-four");
}

TEST(BasicArrayPush, AnElementOfTheSameArraySurvivesTheMove) {
    BasicArray<BasicString> texts;
    for (int n = 0; n < 63; ++n) ArrayPush(texts, n == 0 ? BasicString("first") : BasicString("x"));
    // The pushed value refers into the block being replaced, so it must be read before the old
    // storage is released.
    ArrayPush(texts, ArrayElement(texts, 0));  // this push reallocates
    EXPECT_EQ(texts.capacity, 128);
    EXPECT_EQ(Text(ArrayElement(texts, -1)), "first");
    EXPECT_EQ(Text(ArrayElement(texts, 0)), "first");
}

TEST(BasicArrayPush, AfterEmptyingReusesTheStorage) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 5, 2);
    const BasicString* storage = texts.data;
    // Emptying keeps the capacity of 64 from the 5 by 2 shape, so the push fits without
    // reallocating and resets the shape to one dimension.
    ArrayRedim(texts, 0);
    ArrayPush(texts, "again");
    EXPECT_EQ(texts.data, storage);
    EXPECT_EQ(texts.count, 1);
    EXPECT_EQ(texts.dims, 1);
    EXPECT_EQ(Text(ArrayElement(texts, 0)), "again");
}

TEST(BasicArrayFromList, FillsEachKind) {
    const int32_t ints[] = {4, -5, 6};
    BasicArray<int32_t> intArray;
    ArrayFromList(intArray, 3, ints);
    EXPECT_EQ(intArray.count, 3);
    EXPECT_EQ(ArrayElement(intArray, 1), -5);

    const double doubles[] = {0.5, 1.5};
    BasicArray<double> doubleArray;
    ArrayFromList(doubleArray, 2, doubles);
    EXPECT_EQ(ArrayElement(doubleArray, -1), 1.5);

    const char* const labels[] = {"SOURCE", "", "START"};
    BasicArray<BasicString> labelArray;
    // C strings, including an empty one, become texts; element 1 holds the empty text.
    ArrayFromList(labelArray, 3, labels);
    EXPECT_EQ(labelArray.count, 3);
    EXPECT_EQ(Text(ArrayElement(labelArray, 0)), "SOURCE");
    EXPECT_EQ(Text(ArrayElement(labelArray, 2)), "START");

    const BasicString values[] = {"a", "b"};
    // Filling again replaces the contents and shape, shrinking count from 3 to 2.
    ArrayFromList(labelArray, 2, values);
    EXPECT_EQ(labelArray.count, 2);
    EXPECT_EQ(Text(ArrayElement(labelArray, 1)), "b");

    // A list of zero items leaves an empty array.
    ArrayFromList(labelArray, 0, labels);
    EXPECT_EQ(labelArray.count, 0);
}

TEST(BasicArrayCopy, CopiesShapeAndElementsDeeply) {
    BasicArray<BasicString> source;
    ArrayDim(source, 2, 3);
    StringAssignText(ArrayElement(source, 1, 2), "deep");
    BasicArray<BasicString> target;
    ArrayDim(target, 100);
    // The target's own 100-element shape is discarded and replaced by the source's 2 by 3.
    ArrayCopy(target, source);
    EXPECT_EQ(target.size1, 2);
    EXPECT_EQ(target.size2, 3);
    EXPECT_EQ(target.count, 6);
    EXPECT_EQ(target.dims, 2);
    EXPECT_EQ(Text(ArrayElement(target, 1, 2)), "deep");
    // The copied text has its own block, so later changes to one array do not show in the other.
    EXPECT_NE(ArrayElement(target, 1, 2).text, ArrayElement(source, 1, 2).text);

    // Copying an array onto itself must not release the texts before they are read.
    ArrayCopy(source, source);  // copying onto itself changes nothing
    EXPECT_EQ(Text(ArrayElement(source, 1, 2)), "deep");

    BasicArray<double> numbers;
    ArrayDim(numbers, 2, 2, 2);
    ArrayElement(numbers, 1, 1, 1) = 3.5;
    BasicArray<double> numberCopy;
    ArrayCopy(numberCopy, numbers);
    EXPECT_EQ(ArrayElement(numberCopy, 1, 1, 1), 3.5);
    EXPECT_EQ(numberCopy.dims, 3);
}

// ---------------------------------------------------------------------------
// Sorting texts.

std::vector<std::string> Texts(const BasicArray<BasicString>& array) {
    // Reads the first count slots in storage order, ignoring shape.
    std::vector<std::string> out;
    for (int32_t n = 0; n < array.count; ++n) out.push_back(Text(array.data[n]));
    return out;
}

// Compares lowercase bytes until they differ or both end; "C" against "b" gives 'c' - 'b' = 1, so
// "C" sorts after "b".
int IgnoringCase(const BasicString& a, const BasicString& b) {
    for (int32_t n = 0;; ++n) {
        const int x = std::tolower(static_cast<unsigned char>(a.text[n]));
        const int y = std::tolower(static_cast<unsigned char>(b.text[n]));
        if (x != y || x == 0) return x - y;
    }
}

TEST(BasicArraySort, ByteOrderWithDuplicates) {
    // Mixed case, an empty text and duplicates.
    const char* const words[] = {"pear", "Banana", "apple", "pear", "", "apple", "cherry", "Apple"};
    BasicArray<BasicString> texts;
    ArrayFromList(texts, 8, words);
    // The sort takes pointers to the first and last elements of the run, both inclusive.
    ArraySort(&texts.data[0], &texts.data[7]);
    // Byte order puts every capital before every lowercase letter, so "Banana" precedes "apple",
    // and duplicates stay side by side.
    const std::vector<std::string> expected = {"", "Apple", "Banana", "apple", "apple", "cherry", "pear", "pear"};
    EXPECT_EQ(Texts(texts), expected);
}

TEST(BasicArraySort, WithACompareFunctionAndOnlyInsideTheRun) {
    const char* const words[] = {"zz", "b", "C", "a", "D", "aa"};
    BasicArray<BasicString> texts;
    ArrayFromList(texts, 6, words);
    // Only slots 1 to 4 are sorted: b, C, a, D become a, b, C, D while "zz" and "aa" outside the
    // run stay put.
    ArraySort(&texts.data[1], &texts.data[4], IgnoringCase);
    const std::vector<std::string> expected = {"zz", "a", "b", "C", "D", "aa"};
    EXPECT_EQ(Texts(texts), expected);

    // A run of one element and a run whose last precedes its first both leave the array unchanged.
    ArraySort(&texts.data[3], &texts.data[3]);  // a run of one
    ArraySort(&texts.data[4], &texts.data[2]);  // last before first: nothing
    EXPECT_EQ(Texts(texts), expected);
}

TEST(BasicArraySort, ExchangesTheTextsWithoutCopyingThem) {
    const char* const words[] = {"d", "c", "b", "a", "e"};
    BasicArray<BasicString> texts;
    ArrayFromList(texts, 5, words);
    // Records each element's text block address to check afterwards that the same blocks are just
    // rearranged.
    std::set<const char*> blocks;
    for (int n = 0; n < 5; ++n) blocks.insert(texts.data[n].text);
    ArraySort(&texts.data[0], &texts.data[4]);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(blocks.count(texts.data[n].text), 1u) << n;
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Already sorted input makes every partition take only the pivot off the run,
// so a sort that recursed into both parts would nest once per element. The
// compare function records the deepest stack frame it is called from.
const char* gDeepestFrame = nullptr;

int ByteOrderNotingDepth(const BasicString& a, const BasicString& b) {
    // Uses the GCC and Clang builtin for the current frame; on a stack growing downward the lowest
    // address seen is the deepest call.
    const char* frame = static_cast<const char*>(__builtin_frame_address(0));
    if (gDeepestFrame == nullptr || frame < gDeepestFrame) gDeepestFrame = frame;
    return std::strcmp(a.text, b.text);
}

TEST(BasicArraySort, SortedAndReversedInputKeepTheStackShallow) {
    // With the last element as pivot and recursion on both sides, sorted input
    // nests 100,000 calls deep and takes n * n / 2 comparisons.
    constexpr int kCount = 100000;
    for (const bool reversed : {false, true}) {
        BasicArray<BasicString> texts;
        ArrayDim(texts, kCount);
        char name[16];
        for (int n = 0; n < kCount; ++n) {
            // Zero-padded to six digits, so byte order matches numeric order; reversed input
            // stores 099999 down to 000000.
            std::snprintf(name, sizeof name, "%06d", reversed ? kCount - 1 - n : n);
            StringAssignText(texts.data[n], name);
        }
        // The frame of the test body is the reference point the sort's depth is measured from.
        const char* top = static_cast<const char*>(__builtin_frame_address(0));
        gDeepestFrame = nullptr;
        ArraySort(&texts.data[0], &texts.data[kCount - 1], ByteOrderNotingDepth);
        ASSERT_NE(gDeepestFrame, nullptr);
        // 100,000 nested calls at 32 bytes or more each would need over 3 MB, far above the 64 KiB
        // allowed.
        EXPECT_LT(top - gDeepestFrame, 64 * 1024);  // unbounded: at least 32 bytes per element
        for (int n = 0; n < kCount; ++n) {
            std::snprintf(name, sizeof name, "%06d", n);
            ASSERT_STREQ(texts.data[n].text, name) << n;
        }
    }
}

// Checks a large shuffled run against std::sort of the same strings.
TEST(BasicArraySort, HundredThousandShuffledTextsAgreeWithAReferenceSort) {
    constexpr int kCount = 100000;
    BasicArray<BasicString> texts;
    ArrayDim(texts, kCount);
    std::vector<std::string> reference;
    uint32_t state = 2024;
    char name[16];
    for (int n = 0; n < kCount; ++n) {
        // A fixed linear congruential generator, so every run sorts the same input.
        state = state * 1664525u + 1013904223u;
        // At most 30,000 distinct names among 100,000 texts, so most values repeat; the names are
        // not padded, so byte order differs from numeric order.
        std::snprintf(name, sizeof name, "%u", (state >> 8) % 30000);  // many duplicates
        StringAssignText(texts.data[n], name);
        reference.emplace_back(name);
    }
    ArraySort(&texts.data[0], &texts.data[kCount - 1]);
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(Texts(texts), reference);
}

// A compare function that contradicts itself must not lead the scans out of
// the run, and must not lose or duplicate a text.
int Erratic(const BasicString&, const BasicString&) {
    // Static state keeps changing between calls, so repeated comparisons of the same pair can
    // disagree.
    static uint32_t state = 12345;
    state = state * 1103515245u + 12345u;
    // Yields -1, 0 or 1.
    return static_cast<int>((state >> 16) % 3) - 1;
}
// Claims every element precedes every other, which no order can satisfy.
int AlwaysBefore(const BasicString&, const BasicString&) { return -1; }
int AlwaysAfter(const BasicString&, const BasicString&) { return 1; }

TEST(BasicArraySort, InconsistentCompareStaysInsideTheRun) {
    // Each compare function gets a fresh array, since sorting rearranges it.
    for (const TextCompare compare : {Erratic, AlwaysBefore, AlwaysAfter}) {
        BasicArray<BasicString> texts;
        ArrayDim(texts, 302);
        std::multiset<std::string> inside;
        for (int n = 0; n < 302; ++n) {
            // Values n % 37 give many duplicates; the multiset records the texts of slots 1 to 300
            // only.
            StringAssign(texts.data[n], IntToText(n % 37));
            if (n > 0 && n < 301) inside.insert(std::to_string(n % 37));
        }
        // Guard texts sit just outside the sorted run; a scan that left the run would move them.
        StringAssignText(texts.data[0], "left guard");
        StringAssignText(texts.data[301], "right guard");
        ArraySort(&texts.data[1], &texts.data[300], compare);
        EXPECT_EQ(Text(texts.data[0]), "left guard");
        EXPECT_EQ(Text(texts.data[301]), "right guard");
        std::multiset<std::string> after;
        for (int n = 1; n <= 300; ++n) after.insert(Text(texts.data[n]));
        // The run must end up a permutation of its old contents, whatever the order.
        EXPECT_EQ(after, inside);
    }
}

// ---------------------------------------------------------------------------
// Fatal errors while the program end is already under way: EndProgram
// returns, so every operation must stay safe.

class ArrayDuringProgramEnd : public ::testing::Test {
protected:
    // Clearing before and after keeps one test's error code from reaching the next.
    void SetUp() override { ClearLastError(); }
    void TearDown() override { ClearLastError(); }

    // Held for the whole test, so every fatal error in the test body happens while the end is
    // under way.
    const EndUnderWay ending_;
};

struct BadAccess {
    const char* name;
    int32_t a, b, c, d;  // the array's sizes
    int32_t i, j, k, l;  // the access
    // The first line lists the first size and each later size that is non-zero; the second lists
    // the matching indexes, after a negative first index has had the size added.
    const char* report;  // what standard error receives
};

const BadAccess kBadAccesses[] = {
    {"past the end", 5, 0, 0, 0, 5, 0, 0, 0, "bounds: [   5]\naccess: [   5]\n"},
    {"far past the end", 5, 0, 0, 0, 7, 0, 0, 0, "bounds: [   5]\naccess: [   7]\n"},
    {"before the start", 5, 0, 0, 0, -6, 0, 0, 0, "bounds: [   5]\naccess: [  -1]\n"},
    // An unused dimension allows only index 0.
    {"second index of a list", 5, 0, 0, 0, 0, 3, 0, 0, "bounds: [   5]\naccess: [   0]\n"},
    {"fourth index of a list", 5, 0, 0, 0, 0, 0, 0, 1, "bounds: [   5]\naccess: [   0]\n"},
    {"negative second index", 3, 4, 0, 0, 0, -1, 0, 0, "bounds: [   3][   4]\naccess: [   0][  -1]\n"},
    {"second index too large", 3, 4, 0, 0, 2, 4, 0, 0, "bounds: [   3][   4]\naccess: [   2][   4]\n"},
    {"four dimensions", 2, 3, 4, 5, 0, 0, 0, 9,
     "bounds: [   2][   3][   4][   5]\naccess: [   0][   0][   0][   9]\n"},
    {"unused middle dimension", 4, 0, 3, 0, 0, 1, 0, 0, "bounds: [   4][   3]\naccess: [   0][   0]\n"},
    {"never sized", 0, 0, 0, 0, 0, 0, 0, 0, "bounds: [   0]\naccess: [   0]\n"},
    {"no rows", 0, 6, 0, 0, 0, 0, 0, 0, "bounds: [   0][   6]\naccess: [   0][   0]\n"},
};

template <typename T>
void CheckBadAccess(const BadAccess& c) {
    BasicArray<T> array;
    // Dimensioned only when a first or second size is given, which covers every shaped row
    // including "no rows".
    if (c.a != 0 || c.b != 0) ArrayDim(array, c.a, c.b, c.c, c.d);
    // Clears after dimensioning so only the access can set the error checked below.
    ClearLastError();
    ::testing::internal::CaptureStderr();
    T& element = ArrayElement(array, c.i, c.j, c.k, c.l);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report);
    EXPECT_EQ(LastErrorCode(), kErrorOutOfBounds);
    // A failed access must hand back a separate scratch element, never a slot of the array's
    // storage.
    const bool insideStorage = array.data != nullptr && &element >= array.data && &element < array.data + array.capacity;
    EXPECT_FALSE(insideStorage);
    EXPECT_EQ(element, T{});
}

TEST_F(ArrayDuringProgramEnd, FailedAccessReportsAndYieldsAScratchElement) {
    for (const BadAccess& c : kBadAccesses) {
        SCOPED_TRACE(c.name);
        CheckBadAccess<double>(c);
        CheckBadAccess<int32_t>(c);
        CheckBadAccess<uint8_t>(c);
        CheckBadAccess<BasicString>(c);
    }
}

// Writing through a failed access must not leave text for the next failed access or touch the real
// elements.
TEST_F(ArrayDuringProgramEnd, ScratchTextIsEmptyAgainOnTheNextFailure) {
    BasicArray<BasicString> texts;
    ArrayDim(texts, 2);
    ::testing::internal::CaptureStderr();
    StringAssignText(ArrayElement(texts, 9), "written to scratch");
    // Asks for the same bad index again; the scratch text must be empty once more.
    BasicString& again = ArrayElement(texts, 9);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.length, 0);
    EXPECT_EQ(Text(ArrayElement(texts, 0)), "");
    EXPECT_EQ(Text(ArrayElement(texts, 1)), "");
}

TEST_F(ArrayDuringProgramEnd, PushOnTwoDimensionsChangesNothing) {
    BasicArray<BasicString> table;
    ArrayDim(table, 2, 3);
    // Push works only on arrays of one dimension, so a 2 by 3 table is refused.
    ArrayPush(table, "refused");
    EXPECT_EQ(LastErrorCode(), kErrorArrayShape);
    EXPECT_EQ(Text(LastErrorText()), "0008 unknown error");
    EXPECT_EQ(table.size1, 2);
    EXPECT_EQ(table.size2, 3);
    EXPECT_EQ(table.count, 6);
    // Shape and elements stay exactly as dimensioned.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(table.data[n].length, 0);
}

struct HugeShape {
    const char* name;
    int32_t a, b, c, d;
};

// Counts that do not fit 32 bits, or whose storage step would not, are refused
// before anything is allocated.
const HugeShape kHugeShapes[] = {
    {"two factors", 100000, 100000, 0, 0},
    {"four factors", 65536, 65536, 65536, 65536},
    {"largest count", INT32_MAX, 0, 0, 0},
    {"largest count in two factors", 2, 1073741824, 0, 0},
    {"storage step would not fit", INT32_MAX - 3, 1, 1, 1},
};

template <typename T>
void CheckHuge(const HugeShape& c) {
    BasicArray<T> array;
    // A small array first, so the test can show that a refused size leaves it untouched.
    ArrayDim(array, 3, 2);
    const T* storage = array.data;
    ClearLastError();
    ArrayDim(array, c.a, c.b, c.c, c.d);
    EXPECT_EQ(LastErrorCode(), kErrorOutOfMemory);
    EXPECT_EQ(array.data, storage);
    EXPECT_EQ(array.count, 6);
    EXPECT_EQ(array.size2, 2);

    ClearLastError();
    // Resizing is refused the same way, with storage and count still those of the 3 by 2 shape.
    ArrayRedim(array, c.a, c.b, c.c, c.d);
    EXPECT_EQ(LastErrorCode(), kErrorOutOfMemory);
    EXPECT_EQ(array.data, storage);
    EXPECT_EQ(array.count, 6);
}

TEST_F(ArrayDuringProgramEnd, CountsBeyondThirtyTwoBitsRaiseOutOfMemory) {
    for (const HugeShape& c : kHugeShapes) {
        SCOPED_TRACE(c.name);
        CheckHuge<double>(c);
        CheckHuge<int32_t>(c);
        CheckHuge<uint8_t>(c);
        CheckHuge<BasicString>(c);
    }
}

// ---------------------------------------------------------------------------
// Fatal errors in a running program end the process with exit code 0, the
// report on standard error and the error code in the diagnostics log.

// The program's quit callback shows the error text as the program sees it.
void OnQuit() { std::fprintf(stderr, "quit: %s\n", LastErrorText().text); }
// The table ends with an entry whose callback and name are both null.
const FunctionTableEntry kQuitTable[] = {{OnQuit, "TSM_ON_QUIT"}, {nullptr, nullptr}};

// TempDirTest makes a fresh directory the temporary one, so the child's
// diagnostics log lands there and the parent reads it after the child ended.
class ArrayProgramEnd : public TempDirTest {
protected:
    // Run in the child, before the fatal operation.
    static void PrepareChild() {
        // Installs the quit table on the host; the 3 and 42 passed to ReportEndAt reappear in each
        // expected EndReport below.
        Host().functionTable = kQuitTable;
        ReportEndAt(3, 42);
    }
};

TEST_F(ArrayProgramEnd, OutOfBoundsReportsAndEnds) {
    // The block runs in a child process; the pattern ending in "$" proves "survived" is never
    // printed, so the process ends inside the failing access with exit code 0.
    EXPECT_EXIT(
        {
            PrepareChild();
            BasicArray<double> numbers;
            ArrayDim(numbers, 5);
            ArrayElement(numbers, 7) = 1;
            std::fprintf(stderr, "survived\n");
        },
        ::testing::ExitedWithCode(0), "bounds: \\[   5\\]\naccess: \\[   7\\]\nquit: 0009 out of bounds\n$");
    // The child's log records code 9 with the values given to ReportEndAt.
    EXPECT_EQ(ReadLog(), EndReport(9, 3, 42));
}

TEST_F(ArrayProgramEnd, PushOnTwoDimensionsEnds) {
    // The bounds report does not apply here; standard error holds only the quit line, with code 8.
    EXPECT_EXIT(
        {
            PrepareChild();
            BasicArray<BasicString> table;
            ArrayDim(table, 3, 2);
            ArrayPush(table, "no");
            std::fprintf(stderr, "survived\n");
        },
        ::testing::ExitedWithCode(0), "^quit: 0008 unknown error\n$");
    EXPECT_EQ(ReadLog(), EndReport(8, 3, 42));
}

TEST_F(ArrayProgramEnd, CountBeyondThirtyTwoBitsEnds) {
    // 2^20 squared is 2^40 elements, which raises out of memory with code 7 before anything is
    // allocated.
    EXPECT_EXIT(
        {
            PrepareChild();
            BasicArray<int32_t> numbers;
            ArrayDim(numbers, 1 << 20, 1 << 20);
            std::fprintf(stderr, "survived\n");
        },
        ::testing::ExitedWithCode(0), "^quit: 0007 out of memory\n$");
    EXPECT_EQ(ReadLog(), EndReport(7, 3, 42));
}

}  // namespace
