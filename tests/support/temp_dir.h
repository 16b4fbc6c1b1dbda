// A fresh directory for one test, made the process's temporary directory
// ($TMPDIR) while the test runs, so that the diagnostics log lands inside it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test runs of two checkouts at the same time
        // out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() / "mz-tests" /
               (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (hadTmpdir_) oldTmpdir_ = old;
        setenv("TMPDIR", dir_.c_str(), 1);
    }

    void TearDown() override {
        if (hadTmpdir_) {
            setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }

    // Writes the bytes as the named file of the test's folder, making its
    // folders; the file's path.
    std::string WriteTestFile(const std::string& name, std::string_view bytes) const {
        std::filesystem::create_directories(Path(name).parent_path());
        std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Path(name).string();
    }
    std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        return WriteTestFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string ReadLog() const { return ReadFile(Path("ErrorLog.txt")); }

    std::filesystem::path dir_;

private:
    bool hadTmpdir_ = false;
    std::string oldTmpdir_;
};
