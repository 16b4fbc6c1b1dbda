#include "runtime/values/data_table.h"

#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_convert.h"
#include "runtime/values/number_text.h"

namespace {

// The item at the read index, which then moves on; null when there is none.
// Running out of data ends the program. EndProgram returns only while the end
// is already under way: then nothing is read and the index stays where it is.
const DataItem* NextItem() {
    DataTable* table = Host().currentDataTable;
    if (table == nullptr || table->items == nullptr || table->readIndex < 0 ||
        table->readIndex >= table->count) {
        SetLastError(kErrorOutOfData);
        EndProgram();
        return nullptr;
    }
    return &table->items[table->readIndex++];
}

}  // namespace

void SelectDataTable(DataTable* table) {
    Host().currentDataTable = table;
    if (table != nullptr) table->readIndex = 0;
}

void DataReadNumber(double& out) {
    const DataItem* item = NextItem();
    if (item == nullptr) {
        out = 0;
    } else {
        out = item->text != nullptr ? TextToNumber(item->text) : item->number;
    }
}

void DataReadInt(int32_t& out) {
    const DataItem* item = NextItem();
    if (item == nullptr) {
        out = 0;
    } else {
        out = item->text != nullptr ? TextToInt(item->text) : TruncateToInt(item->number);
    }
}

void DataReadText(BasicString& out) {
    const DataItem* item = NextItem();
    if (item == nullptr) {
        StringAssignText(out, "");
    } else if (item->text != nullptr) {
        StringAssignText(out, item->text);
    } else {
        char text[kNumberTextMax + 1];
        FormatNumber(item->number, text);
        StringAssignText(out, text);
    }
}

void EndWithSuccess() {
    SetLastError(kErrorSuccess);
    EndProgram();
}
