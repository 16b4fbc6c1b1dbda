// The cheapest way across a grid of cell costs, found by FindPath. A plain
// command-line program: it needs no window.
//
//   pathfind GRIDFILE SX SY GX GY [--weight W]
//
// GRIDFILE holds "W H" on its first line, then H lines of W numbers: line y
// has the values of cells (0, y) to (W - 1, y). Values <= 0 are walls; any
// other value costs more the larger it is. W is the heuristic's weight, 0 to 1
// (default 0.5, the shortest path; 0 searches by cost alone, 1 heads straight
// for the goal). Prints the number of cells of the path, then one "x y" line
// per cell from the start to the goal; "0" when there is no path. Exit status
// 2, with a message, for wrong arguments, a file that cannot be read or is
// malformed, or a start or goal outside the grid or on the same cell.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "examples/argument_numbers.h"
#include "runtime/path/find_path.h"
#include "runtime/values/basic_array.h"
#include "runtime/values/last_error.h"

namespace {

constexpr int kBadInput = 2;

const char kUsage[] = "usage: pathfind GRIDFILE SX SY GX GY [--weight W]\n";

int Refuse(const std::string& message) {
    std::fprintf(stderr, "pathfind: %s\n", message.c_str());
    return kBadInput;
}

// The words of one line, separated by blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
        const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

struct GridFile {
    int32_t width = 0, height = 0;
    std::vector<double> values;  // cell (x, y) at x + y * width
};

// Reads the grid, or says what is wrong with the file.
bool ReadGridFile(const char* name, GridFile& grid, std::string& error) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        error = std::string("cannot read ") + name;
        return false;
    }
    const std::string where = std::string(name) + ":";
    std::string line;
    std::vector<std::string> words;
    long width = 0, height = 0;
    if (std::getline(in, line)) words = Words(line);
    if (words.size() != 2 || !ReadWholeNumber(words[0].c_str(), INT32_MIN, INT32_MAX, width) ||
        !ReadWholeNumber(words[1].c_str(), INT32_MIN, INT32_MAX, height) ||
        width < 1 || height < 1) {
        error = where + "1: the first line must be \"W H\", the width and the height, whole numbers above 0";
        return false;
    }
    grid.width = static_cast<int32_t>(width);
    grid.height = static_cast<int32_t>(height);
    if (int64_t{grid.width} * grid.height > INT32_MAX) {
        error = where + "1: the grid has more cells than an array holds";
        return false;
    }
    for (int32_t y = 0; y < grid.height; ++y) {
        const std::string at = where + std::to_string(y + 2) + ": ";
        if (!std::getline(in, line)) {
            error = at + "the grid ends after " + std::to_string(y) + " of " + std::to_string(grid.height) + " rows";
            return false;
        }
        words = Words(line);
        if (words.size() != static_cast<size_t>(grid.width)) {
            error = at + "expected " + std::to_string(grid.width) + " numbers, found " + std::to_string(words.size());
            return false;
        }
        for (const std::string& word : words) {
            double value = 0;
            if (!ReadNumber(word.c_str(), value)) {
                error = at + "not a number: " + word;
                return false;
            }
            grid.values.push_back(value);
        }
    }
    int32_t number = grid.height + 1;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            error = where + std::to_string(number) + ": more than " + std::to_string(grid.height) + " rows";
            return false;
        }
    }
    return true;
}

bool Inside(long x, long y, const GridFile& grid) { return x >= 0 && x < grid.width && y >= 0 && y < grid.height; }

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> words;
    double weight = 0.5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--weight") == 0) {
            if (i + 1 == argc) return Refuse("--weight needs a number");
            if (!ReadNumber(argv[++i], weight)) return Refuse(std::string("the weight is not a number: ") + argv[i]);
        } else if (argv[i][0] == '-' && argv[i][1] != 0 && (argv[i][1] < '0' || argv[i][1] > '9')) {
            std::fprintf(stderr, "pathfind: unknown option %s\n%s", argv[i], kUsage);
            return kBadInput;
        } else {
            words.push_back(argv[i]);
        }
    }
    long coordinates[4] = {};
    bool right = words.size() == 5;
    for (size_t i = 1; right && i < 5; ++i) {
        right = ReadWholeNumber(words[i], INT32_MIN, INT32_MAX, coordinates[i - 1]);
    }
    if (!right) {
        std::fputs(kUsage, stderr);
        return kBadInput;
    }

    GridFile file;
    std::string error;
    if (!ReadGridFile(words[0], file, error)) return Refuse(error);
    const long startX = coordinates[0], startY = coordinates[1], goalX = coordinates[2], goalY = coordinates[3];
    const std::string size = std::to_string(file.width) + " x " + std::to_string(file.height) + " grid";
    if (!Inside(startX, startY, file)) return Refuse("the start lies outside the " + size);
    if (!Inside(goalX, goalY, file)) return Refuse("the goal lies outside the " + size);
    if (startX == goalX && startY == goalY) return Refuse("the start and the goal are the same cell");

    BasicArray<double> grid;
    ArrayDim(grid, file.width, file.height);
    for (size_t i = 0; i < file.values.size(); ++i) grid.data[i] = file.values[i];
    BasicArray<double> path;
    ClearLastError();
    const int32_t count = FindPath(grid, path, weight, static_cast<int32_t>(startX), static_cast<int32_t>(startY),
                                   static_cast<int32_t>(goalX), static_cast<int32_t>(goalY));
    if (count == 0 && LastErrorCode() == kErrorOutOfMemory) {
        std::fprintf(stderr, "pathfind: not enough memory for a %s\n", size.c_str());
        return 1;
    }
    // A grid without a passable cell has no path either.
    std::printf("%d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        std::printf("%d %d\n", static_cast<int>(ArrayElement(path, i, 0)), static_cast<int>(ArrayElement(path, i, 1)));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
