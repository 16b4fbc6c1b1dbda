/*
 * Checks BindDeclaredFunctions, which walks a table of library name, entry name and slot, ended by
 * an all-null entry. It fills each slot with the resolved entry or with DeclaredFunctionStub.
 * Failures go to the log under one heading, with each missing module named once. Calling a stubbed
 * slot ends the program with last error 8.
 */
#include "runtime/files/external_functions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/query_fixture.h"
#include "runtime/host/program_end.h"

namespace {

using AddFunction = int (*)(int, int);
using CosFunction = double (*)(double);

void* StubAddress() { return reinterpret_cast<void*>(&DeclaredFunctionStub); }

}  // namespace

using ExternalFunctionsTest = QueryTest;

TEST_F(ExternalFunctionsTest, BindsFromRealLibrariesAndStubsWhatIsMissing) {
    void* cosine = nullptr;
    void* add = nullptr;         // "mzdeclare.dll": libmzdeclare.so, built with the tests
    void* addPlain = nullptr;    // "mzplain.dll": mzplain.so, a library without "lib"
    void* addByPath = nullptr;   // a folder in front of the declared name
    void* noLibrary = nullptr;
    void* noLibraryAgain = nullptr;
    void* noEntry = nullptr;
    // The folder holds the test library, but the base name is upper case, so this entry is
    // expected to stay unbound.
    const std::string byPath = std::string(MZ_DECLARED_DIR) + "/MZDECLARE.dll";
    const DeclaredFunction table[] = {
        {"libm.so.6", "cos", &cosine},
        {"mzdeclare.dll", "mz_declared_add", &add},
        {"mzplain.dll", "mz_declared_add", &addPlain},
        {"nosuch.dll", "anything", &noLibrary},
        {byPath.c_str(), "mz_declared_add", &addByPath},
        {"nosuch.dll", "other", &noLibraryAgain},
        {"mzdeclare.dll", "nosuch_entry", &noEntry},
        {nullptr, nullptr, nullptr},
    };
    BindDeclaredFunctions(table);

    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(reinterpret_cast<CosFunction>(cosine)(0.0), 1.0);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(reinterpret_cast<AddFunction>(add)(2, 3), 5);
    ASSERT_NE(addPlain, nullptr);
    EXPECT_EQ(reinterpret_cast<AddFunction>(addPlain)(4, 5), 9);
    EXPECT_EQ(noLibrary, StubAddress());
    // The second entry for nosuch.dll is stubbed too, yet the log below names that module only
    // once.
    EXPECT_EQ(noLibraryAgain, StubAddress());
    EXPECT_EQ(noEntry, StubAddress());
    // The folder is kept and the case of the base name too: no "libMZDECLARE.so" there.
    EXPECT_EQ(addByPath, StubAddress());

    // The heading comes first, then one line per failure in table order, and a name with a folder
    // is logged whole.
    EXPECT_EQ(ReadLog(), "Delay load DLLs\n"
                         "DECLARE module not found: nosuch.dll\n"
                         "DECLARE module not found: " + byPath + "\n"
                         "DECLARE entry not found: nosuch_entry\n");
}

TEST_F(ExternalFunctionsTest, AFolderInTheDeclaredNameIsSearched) {
    void* add = nullptr;
    const std::string byPath = std::string(MZ_DECLARED_DIR) + "/mzdeclare.dll";
    const DeclaredFunction table[] = {{byPath.c_str(), "mz_declared_add", &add}, {nullptr, nullptr, nullptr}};
    BindDeclaredFunctions(table);
    ASSERT_NE(add, StubAddress());
    EXPECT_EQ(reinterpret_cast<AddFunction>(add)(20, 22), 42);
}

TEST_F(ExternalFunctionsTest, AnEmptyTableLogsNothing) {
    const DeclaredFunction table[] = {{nullptr, nullptr, nullptr}};
    BindDeclaredFunctions(table);
    // A null table is accepted too, and when nothing is missing even the heading is left out.
    BindDeclaredFunctions(nullptr);
    EXPECT_EQ(ReadLog(), "");
}

namespace {
void ReportLastError() { std::fprintf(stderr, "last error %d\n", LastErrorCode()); }
const FunctionTableEntry kReportOnQuit[] = {{ReportLastError, "TSM_ON_QUIT"}, {nullptr, nullptr}};
}  // namespace

TEST_F(ExternalFunctionsTest, CallingAnUnboundFunctionEndsTheProgramWithError8) {
    void* missing = nullptr;
    const DeclaredFunction table[] = {{"nosuch.dll", "gone", &missing}, {nullptr, nullptr, nullptr}};
    BindDeclaredFunctions(table);
    const auto call = reinterpret_cast<AddFunction>(missing);
    Host().functionTable = kReportOnQuit;
    // The stub ends the child with status 0, and before that the on-quit entry of the function
    // table prints the code the stub left.
    EXPECT_EXIT(call(1, 2), ::testing::ExitedWithCode(0), "last error 8\n");
    // EXPECT_EXIT ran the call in a child, so this reset happens in the test process and keeps the
    // hook out of later tests.
    Host().functionTable = nullptr;
}
