// Constant data lists of a program: tables of number and text items that
// generated code reads in order.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

struct DataItem {
    double number;
    const char* text;  // null for a number item
};

struct DataTable {
    const DataItem* items;
    int32_t count;
    int32_t readIndex;
};

void SelectDataTable(DataTable* table);  // makes it current, read index 0
// Each reads the next item of the current table. Reading with no current table
// or past its end raises "out of data" and ends the program.
void DataReadNumber(double& out);
void DataReadInt(int32_t& out);
void DataReadText(BasicString& out);
// SetLastError(0), then the orderly program end.
void EndWithSuccess();
