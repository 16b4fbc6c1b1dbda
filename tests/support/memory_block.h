// A copy of some bytes registered as a MemoryFile for as long as it lives, so
// that a test reads it by name as every loader reads a packed entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/memory_file.h"
#include "runtime/values/string_value.h"

class RegisteredBlock {
public:
    // An exact-size heap copy, so that the sanitizer catches any read past its
    // end; even an empty block has an address of its own.
    RegisteredBlock(const void* bytes, size_t size)
        : bytes_(new uint8_t[size]), size_(static_cast<int32_t>(size)) {
        if (size > 0) std::memcpy(bytes_.get(), bytes, size);
        RegisterMemoryBlock(bytes_.get(), size_);
        name_ = MemoryFileName(bytes_.get(), size_);
    }
    explicit RegisteredBlock(const std::vector<uint8_t>& bytes) : RegisteredBlock(bytes.data(), bytes.size()) {}
    explicit RegisteredBlock(std::string_view bytes) : RegisteredBlock(bytes.data(), bytes.size()) {}
    RegisteredBlock(const RegisteredBlock&) = delete;
    RegisteredBlock& operator=(const RegisteredBlock&) = delete;
    ~RegisteredBlock() { UnregisterMemoryBlock(bytes_.get()); }

    // The MemoryFile name: "mem://", the size, ".", the address.
    const BasicString& Name() const { return name_; }
    int32_t Size() const { return size_; }
    const uint8_t* Data() const { return bytes_.get(); }
    // The bytes as they are now (a reader must leave them as they were).
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(Data()), static_cast<size_t>(size_)); }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int32_t size_;
    BasicString name_;
};
