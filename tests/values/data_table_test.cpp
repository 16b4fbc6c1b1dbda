#include "runtime/values/data_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "support/program_ending.h"
#include "support/temp_dir.h"

namespace {

const DataItem kItems[] = {
    {2.75, nullptr}, {-2.75, nullptr}, {0, "12.5abc"}, {0, " -7"}, {1234567890.5, nullptr}, {0, "text"},
    {3e10, nullptr}, {0, ""},
};

// Each test starts with no current table and leaves none behind.
class DataTableTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Host().currentDataTable = nullptr;
        ClearLastError();
    }
    void TearDown() override {
        Host().currentDataTable = nullptr;
        ClearLastError();
        TempDirTest::TearDown();
    }

    // Run in the child of a death test: the end report lands in the log.
    static void ReadInChild(void (*read)()) {
        ReportEndAt(4, 77);
        read();
    }

    // The log of an ended child.
    static std::string EndReport(int code) { return ::EndReport(code, 4, 77); }

    DataTable table_{kItems, static_cast<int32_t>(std::size(kItems)), 0};
};

}  // namespace

TEST_F(DataTableTest, ReadsItemsInOrderConvertingToTheAskedKind) {
    table_.readIndex = 5;  // selecting starts the table over
    SelectDataTable(&table_);
    EXPECT_EQ(Host().currentDataTable, &table_);
    EXPECT_EQ(table_.readIndex, 0);

    int32_t i = -1;
    double d = -1;
    BasicString s("old");
    DataReadInt(i);
    EXPECT_EQ(i, 2);  // toward zero
    DataReadInt(i);
    EXPECT_EQ(i, -2);
    DataReadNumber(d);
    EXPECT_EQ(d, 12.5);
    DataReadInt(i);
    EXPECT_EQ(i, -7);
    DataReadText(s);
    EXPECT_STREQ(s.text, "1234567891");  // the ten-digit rule
    DataReadText(s);
    EXPECT_STREQ(s.text, "text");
    DataReadInt(i);
    EXPECT_EQ(i, INT32_MAX);  // held to the integer range
    DataReadNumber(d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(table_.readIndex, 8);
    EXPECT_EQ(LastErrorCode(), 0);

    SelectDataTable(&table_);
    DataReadText(s);
    EXPECT_STREQ(s.text, "2.75");
}

TEST_F(DataTableTest, ReadingPastTheEndEndsTheProgramOutOfData) {
    EXPECT_EXIT(ReadInChild([] {
                    static const DataItem one[] = {{1, nullptr}};
                    static DataTable table{one, 1, 0};
                    SelectDataTable(&table);
                    double d;
                    DataReadNumber(d);
                    DataReadNumber(d);
                    std::abort();  // not reached
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), EndReport(kErrorOutOfData));
}

TEST_F(DataTableTest, ReadingWithNoTableEndsTheProgramOutOfData) {
    void (*const reads[])() = {
        [] { double d; DataReadNumber(d); },
        [] { int32_t i; DataReadInt(i); },
        [] { BasicString s; DataReadText(s); },
    };
    for (auto read : reads) {
        std::filesystem::remove(Path("ErrorLog.txt"));
        EXPECT_EXIT(ReadInChild(read), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadLog(), EndReport(kErrorOutOfData));
    }
}

// While the end is already under way EndProgram returns: the read must leave a
// safe value and stay at the end.
TEST_F(DataTableTest, DuringTheEndAFailedReadGivesZeroOrEmpty) {
    const EndUnderWay ending;
    double d = 5;
    int32_t i = 5;
    BasicString s("left over");
    DataReadNumber(d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(LastErrorCode(), kErrorOutOfData);

    const DataItem one[] = {{4, nullptr}};
    DataTable table{one, 1, 0};
    SelectDataTable(&table);
    DataReadInt(i);
    EXPECT_EQ(i, 4);
    ClearLastError();
    DataReadInt(i);
    DataReadText(s);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_STREQ(s.text, "");
    EXPECT_EQ(table.readIndex, 1);
    EXPECT_EQ(LastErrorCode(), kErrorOutOfData);

    // A corrupt read index is no way past the ends either.
    table.readIndex = -3;
    DataReadNumber(d);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(table.readIndex, -3);
}

TEST_F(DataTableTest, EndWithSuccessEndsWithCodeZero) {
    EXPECT_EXIT(ReadInChild([] {
                    SetLastError(kErrorNoSuchFile);
                    EndWithSuccess();
                    std::abort();  // not reached
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), EndReport(kErrorSuccess));
}
