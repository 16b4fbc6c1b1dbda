// GrowArray: the run-time's growable array, shared by the 3D engine and the
// file readers. A block that grows by a fixed step (linear growth keeps the
// waste of many small lists low), and that empties itself when it cannot grow
// instead of failing loudly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

inline constexpr int32_t kGrowArrayStep = 128;
inline constexpr int32_t kGrowArrayFirstCapacity = 512;

template <typename T>
struct GrowArray {
    static_assert(alignof(T) <= alignof(std::max_align_t), "blocks come from malloc");
    static_assert(std::is_nothrow_move_constructible_v<T>, "elements move into a new block");

    T* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t growStep = kGrowArrayStep;
    int32_t firstCapacity = kGrowArrayFirstCapacity;

    GrowArray() = default;
    GrowArray(int32_t first, int32_t step) : growStep(step), firstCapacity(first) {}
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;
    GrowArray(GrowArray&& other) noexcept
        : data(std::exchange(other.data, nullptr)),
          count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0)),
          growStep(other.growStep),
          firstCapacity(other.firstCapacity) {}
    GrowArray& operator=(GrowArray&& other) noexcept {
        if (this != &other) {
            GrowArrayClear(*this);
            data = std::exchange(other.data, nullptr);
            count = std::exchange(other.count, 0);
            capacity = std::exchange(other.capacity, 0);
            growStep = other.growStep;
            firstCapacity = other.firstCapacity;
        }
        return *this;
    }
    ~GrowArray() { GrowArrayClear(*this); }

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
};

// Destroys the elements and frees the block; grow step and first capacity stay.
template <typename T>
void GrowArrayClear(GrowArray<T>& array) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int32_t i = 0; i < array.count; ++i) array.data[i].~T();
    }
    std::free(array.data);
    array.data = nullptr;
    array.count = 0;
    array.capacity = 0;
}

// The capacity for `needed` elements: the first capacity while that is more,
// else the next multiple of the grow step above needed. 0 when it would exceed
// INT32_MAX elements or the bytes a size_t can count.
template <typename T>
int32_t GrowArrayNextCapacity(const GrowArray<T>& array, int64_t needed) {
    if (needed > INT32_MAX) return 0;
    const int64_t step = array.growStep > 0 ? array.growStep : 1;
    const int64_t capacity = array.firstCapacity > needed ? array.firstCapacity : step * (needed / step + 1);
    if (capacity > INT32_MAX || static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(T)) return 0;
    return static_cast<int32_t>(capacity);
}

// Makes the capacity at least `capacity` in one step, so that lists whose size
// is known up front neither grow by steps nor waste room. When the block cannot
// be had, the array is emptied (elements destroyed, block freed) and false
// returned.
template <typename T>
bool GrowArrayReserve(GrowArray<T>& array, int64_t capacity) {
    if (capacity <= array.capacity) return true;
    if (capacity > INT32_MAX || static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(T)) {
        GrowArrayClear(array);
        return false;
    }
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(T);
    T* block = nullptr;
    if constexpr (std::is_trivially_copyable_v<T>) {
        // realloc copies the elements and frees the old block, often in place.
        block = static_cast<T*>(std::realloc(array.data, bytes));
        if (block != nullptr) array.data = block;
    } else {
        block = static_cast<T*>(std::malloc(bytes));
        if (block != nullptr) {
            for (int32_t i = 0; i < array.count; ++i) {
                new (block + i) T(std::move(array.data[i]));
                array.data[i].~T();
            }
            std::free(array.data);
            array.data = block;
        }
    }
    if (block == nullptr) {
        GrowArrayClear(array);
        return false;
    }
    array.capacity = static_cast<int32_t>(capacity);
    return true;
}

// Makes room for one more element, growing by the array's rule. When the
// block cannot grow, the array is emptied and false returned.
template <typename T>
bool GrowArrayMakeRoom(GrowArray<T>& array) {
    if (array.count < array.capacity) return true;
    const int32_t capacity = GrowArrayNextCapacity(array, int64_t{array.count} + 1);
    if (capacity == 0) {
        GrowArrayClear(array);
        return false;
    }
    return GrowArrayReserve(array, capacity);
}

// Appends value; false (value dropped, array emptied) when the array cannot grow.
template <typename T>
bool GrowArrayAppend(GrowArray<T>& array, T value) {
    if (!GrowArrayMakeRoom(array)) return false;
    new (array.data + array.count) T(std::move(value));
    ++array.count;
    return true;
}
