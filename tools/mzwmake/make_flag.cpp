// make_flag: prints the description of the bundled sample model, a striped flag
// waving on a pole, for mzwmake. Its output is kept as samples/flag.mzwdesc:
//   make_flag [NORMALS_FILE] > samples/flag.mzwdesc
// NORMALS_FILE holds the 162 model normals, one "x y z" a line ('#' comments).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr int kFrames = 32;
constexpr int kColumns = 16;          // cloth cells across
constexpr int kRows = 10;             // cloth cells down
constexpr double kCell = 0.2;         // cloth cell size: the cloth is 3.2 x 2.0
constexpr double kClothBottom = 1.9;  // the cloth hangs from 1.9 to 3.9
constexpr int kCantonColumns = 6;     // the blue canton: 6 cells across ...
constexpr int kCantonRows = 4;        // ... and the top 4 rows
constexpr int kPoleSides = 8;
constexpr double kPoleRadius = 0.06;
constexpr double kPoleTop = 4.0;
constexpr double kKnobRadius = 0.09;
constexpr double kKnobRim = 4.09;
constexpr double kKnobTop = 4.2;

// Colour table indices.
enum : int { kStripEntry, kFanEntry, kRed, kWhite, kBlue, kPoleGrey, kGold };

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Record {
    bool strip = false;  // a marker: 'strip' or 'fan'
    bool fan = false;
    Vec position{0, 0, 0};
    Vec normal{0, 0, 0};
    int colour = 0;
    double u = 0, v = 0;
    std::string comment;  // printed before the record
};

bool ReadNormals(const char* path, std::vector<Vec>& normals) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Vec n{};
        if (!(fields >> n.x >> n.y >> n.z)) return false;
        normals.push_back(n);
    }
    return normals.size() == 162;
}

// The table entry closest in direction to the true normal.
int NearestNormal(const std::vector<Vec>& normals, Vec n) {
    const double length = std::sqrt(Dot(n, n));
    if (!(length > 0) || !std::isfinite(length)) {
        std::fprintf(stderr, "make_flag: no direction for a normal\n");
        std::exit(1);
    }
    int best = 0;
    double bestDot = -2;
    for (size_t i = 0; i < normals.size(); ++i) {
        const double d = Dot(normals[i], n) / length;
        if (d > bestDot) {
            bestDot = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The cloth point at (column, row) in frame f: a wave travelling away from
// the pole, growing towards the free edge, with ripples slanting upwards and a
// little sag. Every term repeats after kFrames frames, so the loop is seamless.
Vec ClothPoint(double column, double row, int f) {
    const double x = column * kCell;
    const double y = kClothBottom + row * kCell;
    const double s = column / kColumns;  // 0 at the pole, 1 at the free edge
    const double t = 2 * kPi * f / kFrames;
    const double main = std::sin(2 * kPi * x / 1.6 - t + 0.6 * row * kCell);
    const double ripple = std::sin(2 * kPi * x / 0.8 - 2 * t + 1.0);
    const double z = 0.3 * std::pow(s, 0.8) * main + 0.05 * s * ripple;
    const double sag = 0.12 * s * s + 0.04 * s * std::sin(2 * kPi * x / 1.6 - t);
    return {x - 0.06 * s * main * main, y - sag, z};  // the waving cloth reaches less far
}

Vec ClothNormal(double column, double row, int f) {
    const double h = 0.25;
    // One-sided at the edges: the wave is not defined beyond the cloth.
    const double left = std::max(0.0, column - h);
    const double right = std::min(static_cast<double>(kColumns), column + h);
    const Vec across = Sub(ClothPoint(right, row, f), ClothPoint(left, row, f));
    const Vec up = Sub(ClothPoint(column, row + h, f), ClothPoint(column, row - h, f));
    return Cross(across, up);  // +z for the flat cloth: its front faces +z
}

int StripeColour(int row) { return (kRows - 1 - row) / 2 % 2 == 0 ? kRed : kWhite; }

// One strip along cloth row `row` from column `first` to `last`: top and
// bottom corners alternate, top first, which winds the front towards +z.
void AddClothStrip(std::vector<Record>& records, int row, int first, int last, int colour, int f,
                   const std::string& comment) {
    Record marker;
    marker.strip = true;
    marker.comment = comment;
    records.push_back(marker);
    for (int c = first; c <= last; ++c) {
        for (int r : {row + 1, row}) {
            Record corner;
            corner.position = ClothPoint(c, r, f);
            corner.normal = ClothNormal(c, r, f);
            corner.colour = colour;
            corner.u = static_cast<double>(c) / kColumns;
            corner.v = static_cast<double>(kRows - r) / kRows;  // v = 0 along the top edge
            records.push_back(corner);
        }
    }
}

std::vector<Record> FrameRecords(int f) {
    std::vector<Record> records;
    for (int row = 0; row < kRows; ++row) {
        const int stripe = StripeColour(row);
        const std::string name = std::string("cloth row ") + std::to_string(row) + ", " +
                                 (stripe == kRed ? "red" : "white");
        if (row >= kRows - kCantonRows) {
            AddClothStrip(records, row, 0, kCantonColumns, kBlue, f, name + ": blue canton");
            AddClothStrip(records, row, kCantonColumns, kColumns, stripe, f, name + " stripe");
        } else {
            AddClothStrip(records, row, 0, kColumns, stripe, f, name);
        }
    }

    // The pole: an eight-sided tube, bottom and top corners alternating so
    // that its faces wind outwards.
    Record pole;
    pole.strip = true;
    pole.comment = "pole";
    records.push_back(pole);
    for (int k = 0; k <= kPoleSides; ++k) {
        const double angle = 2 * kPi * k / kPoleSides;
        const Vec out{std::cos(angle), 0, std::sin(angle)};
        for (double y : {0.0, kPoleTop}) {
            Record corner;
            corner.position = {kPoleRadius * out.x, y, kPoleRadius * out.z};
            corner.normal = out;
            corner.colour = kPoleGrey;
            corner.u = static_cast<double>(k) / kPoleSides;
            corner.v = 1 - y / kPoleTop;
            records.push_back(corner);
        }
    }

    // The gold knob on top: two cones rim to rim, each one fan.
    for (bool upper : {false, true}) {
        Record marker;
        marker.fan = true;
        marker.comment = upper ? "knob, upper cone" : "knob, lower cone";
        records.push_back(marker);
        const double apexY = upper ? kKnobTop : kPoleTop;
        const double height = std::fabs(apexY - kKnobRim);
        Record apex;
        apex.position = {0, apexY, 0};
        apex.normal = {0, upper ? 1.0 : -1.0, 0};
        apex.colour = kGold;
        apex.u = 0.5;
        apex.v = upper ? 0 : 1;
        records.push_back(apex);
        for (int i = 0; i <= kPoleSides; ++i) {
            const int k = upper ? kPoleSides - i : i;  // the upper cone turns the other way to face out
            const double angle = 2 * kPi * k / kPoleSides;
            Record rim;
            rim.position = {kKnobRadius * std::cos(angle), kKnobRim, kKnobRadius * std::sin(angle)};
            rim.normal = {height * std::cos(angle), upper ? kKnobRadius : -kKnobRadius, height * std::sin(angle)};
            rim.colour = kGold;
            rim.u = static_cast<double>(k) / kPoleSides;
            rim.v = 0.5;
            records.push_back(rim);
        }
    }
    return records;
}

// Fixed decimals, never "-0.000".
std::string Fixed(double value, int decimals) {
    char text[32];
    const double half = 0.5 * std::pow(10.0, -decimals);
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < half ? 0.0 : value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const char* normalsPath = argc > 1 ? argv[1] : MZ_NORMALS_PATH;
    std::vector<Vec> normals;
    if (!ReadNormals(normalsPath, normals)) {
        std::fprintf(stderr, "make_flag: cannot read 162 normals from %s\n", normalsPath);
        return 1;
    }

    const std::vector<Record> layout = FrameRecords(0);
    std::printf(
        "# The bundled sample model: a striped flag waving on a pole. Made by\n"
        "# tools/mzwmake/make_flag; change the generator, not this file.\n"
        "#\n"
        "# The cloth is 3.2 wide and 2.0 high (16 x 10 cells), hung from y 1.9 to 3.9\n"
        "# on a pole of height 4 (y is up, the cloth's front faces +z). Five\n"
        "# horizontal stripes, red and white from the top, with a blue canton in the\n"
        "# upper corner at the pole. A wave runs from the pole to the free edge and\n"
        "# loops after %d frames. One triangle strip per cloth row (two where the\n"
        "# canton is), a strip for the pole, two fans for the gold knob on top.\n"
        "\n"
        "mzw 2.0\n"
        "\n"
        "# Colour table (entry numbers in the comments).\n"
        "colour strip              # 0\n"
        "colour fan                # 1\n"
        "colour rgb 200 16 46      # 2 red\n"
        "colour rgb 245 245 240    # 3 white\n"
        "colour rgb 0 40 104       # 4 blue\n"
        "colour rgb 170 170 178    # 5 pole grey\n"
        "colour rgb 212 175 55     # 6 gold\n"
        "\n"
        "# Texture coordinates, one per stream record (%zu a frame), markers included.\n",
        kFrames, layout.size());
    for (size_t i = 0; i < layout.size(); ++i) {
        const Record& record = layout[i];
        if (!record.comment.empty()) std::printf("# record %zu: %s\n", i, record.comment.c_str());
        std::printf("texcoord %s %s\n", Fixed(record.u, 4).c_str(), Fixed(record.v, 4).c_str());
    }

    for (int f = 0; f < kFrames; ++f) {
        std::printf("\nframe  # %d of %d\n", f, kFrames);
        const std::vector<Record> records = FrameRecords(f);
        for (const Record& record : records) {
            if (record.strip || record.fan) {
                std::printf("%s  # %s\n", record.strip ? "strip" : "fan", record.comment.c_str());
                continue;
            }
            std::printf("v %s %s %s %d %d\n", Fixed(record.position.x, 3).c_str(), Fixed(record.position.y, 3).c_str(),
                        Fixed(record.position.z, 3).c_str(), NearestNormal(normals, record.normal), record.colour);
        }
    }
    return 0;
}
