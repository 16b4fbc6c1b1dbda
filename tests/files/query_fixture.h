// For the tests of the file system and platform queries: a test's own
// directory that is also the current directory while it runs, environment
// variables set for one test, and small shell scripts as real programs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "support/temp_dir.h"

// Environment variables changed for one test; each gets its old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                setenv(name.c_str(), old->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // A null value removes the variable.
    void Set(const std::string& name, const char* value) {
        if (saved_.count(name) == 0) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class QueryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        oldDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        ClearLastError();
    }

    void TearDown() override {
        std::filesystem::current_path(oldDirectory_);
        ClearLastError();
        TempDirTest::TearDown();
    }

    // An executable /bin/sh script with the body.
    static void WriteScript(const std::filesystem::path& path, const std::string& body) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }

    ScopedEnvironment environment_;

private:
    std::filesystem::path oldDirectory_;
};
