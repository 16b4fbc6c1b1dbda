#include "runtime/input/key_numbers.h"

namespace {

struct Row {
    int16_t code;
    int16_t position;
};

// Key number -> window-system position, for the whole keyboard: the main
// block, function keys, keypad, the extended keys (arrows, Insert to Page
// Down, right Ctrl and Alt, the Windows and menu keys) and the media keys.
constexpr Row kRows[] = {
    {1, 41},    {2, 30},    {3, 31},    {4, 32},    {5, 33},    {6, 34},    {7, 35},    {8, 36},    {9, 37},
    {10, 38},   {11, 39},   {12, 45},   {13, 46},   {14, 42},   {15, 43},   {16, 20},   {17, 26},   {18, 8},
    {19, 21},   {20, 23},   {21, 28},   {22, 24},   {23, 12},   {24, 18},   {25, 19},   {26, 47},   {27, 48},
    {28, 40},   {29, 224},  {30, 4},    {31, 22},   {32, 7},    {33, 9},    {34, 10},   {35, 11},   {36, 13},
    {37, 14},   {38, 15},   {39, 51},   {40, 52},   {41, 53},   {42, 225},  {43, 49},   {44, 29},   {45, 27},
    {46, 6},    {47, 25},   {48, 5},    {49, 17},   {50, 16},   {51, 54},   {52, 55},   {53, 56},   {54, 229},
    {55, 85},   {56, 226},  {57, 44},   {58, 57},   {59, 58},   {60, 59},   {61, 60},   {62, 61},   {63, 62},
    {64, 63},   {65, 64},   {66, 65},   {67, 66},   {68, 67},   {69, 83},   {70, 71},   {71, 95},   {72, 96},
    {73, 97},   {74, 86},   {75, 92},   {76, 93},   {77, 94},   {78, 87},   {79, 89},   {80, 90},   {81, 91},
    {82, 98},   {83, 99},   {86, 100},  {87, 68},   {88, 69},   {100, 104}, {101, 105}, {102, 106}, {112, 136},
    {115, 135}, {121, 138}, {123, 139}, {125, 137}, {141, 103}, {144, 259}, {153, 258}, {156, 88},  {157, 228},
    {160, 127}, {162, 261}, {164, 260}, {174, 129}, {176, 128}, {179, 133}, {181, 84},  {183, 70},  {184, 230},
    {197, 72},  {199, 74},  {200, 82},  {201, 75},  {203, 80},  {205, 79},  {207, 77},  {208, 81},  {209, 78},
    {210, 73},  {211, 76},  {219, 227}, {220, 231}, {221, 101}, {222, 102}, {223, 282},
};

// The key left of Enter on ISO keyboards (non-US hash) is the backslash key's number too.
constexpr Row kSecondPositions[] = {{43, 50}};

struct Table {
    KeyPositions byCode[kKeyNumberCount];
};

constexpr Table MakeTable() {
    Table table{};
    for (const Row& row : kRows) table.byCode[row.code].first = row.position;
    for (const Row& row : kSecondPositions) table.byCode[row.code].second = row.position;
    return table;
}

constexpr Table kTable = MakeTable();

}  // namespace

KeyPositions KeyNumberPositions(int32_t code) {
    if (code < 0 || code >= kKeyNumberCount) return {};
    return kTable.byCode[code];
}
