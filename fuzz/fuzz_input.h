// What the harnesses share: the input as a registered MemoryFile, and a check
// that stops the run at the line of a broken expectation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/files/memory_file.h"

// Stops the run with the failed condition, so that the finding tells what broke.
inline void Check(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

// An exact-size heap copy of the input, so that any read past it is caught,
// registered as a MemoryFile for as long as it lives.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : bytes_(data, data + size) {
        RegisterMemoryBlock(Block(), Size());
        name_ = MemoryFileName(Block(), Size());
    }
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;
    ~FuzzInput() { UnregisterMemoryBlock(Block()); }

    const BasicString& Name() const { return name_; }
    int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }

private:
    // An empty input still needs an address of its own.
    const void* Block() const { return bytes_.empty() ? static_cast<const void*>(this) : bytes_.data(); }

    std::vector<uint8_t> bytes_;
    BasicString name_;
};
