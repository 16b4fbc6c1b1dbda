/*
 * Builds the cel-shading ramp texture and keeps the shade table it is built from, one table for
 * the whole program behind Shades(). MakeCelRamp writes one RGBA row per colour of a colour table,
 * each row that colour scaled by the shades from left to right.
 */
#include "runtime/gfx3d/cel_ramp.h"

#include <algorithm>

namespace {

const std::vector<uint8_t> kStandardShades = {100, 160, 160, 160, 160, 160, 160, 207,
                                              255, 255, 255, 255, 255, 255, 255, 255};

std::vector<uint8_t>& Shades() {
    static std::vector<uint8_t> shades = kStandardShades;
    return shades;
}

}  // namespace

const std::vector<uint8_t>& CelShades() { return Shades(); }

void SetCelShades(const BasicArray<int32_t>& shades) {
    std::vector<uint8_t>& table = Shades();
    if (shades.count <= 0 || shades.data == nullptr) {
        table = kStandardShades;
        return;
    }
    table.clear();
    // Each value is clamped, so -5 becomes 0 and 300 becomes 255.
    for (int32_t i = 0; i < shades.count; ++i) table.push_back(static_cast<uint8_t>(std::clamp(shades.data[i], 0, 255)));
}

bool MakeCelRamp(const GrowArray<uint32_t>& colourTable, const std::vector<uint8_t>& shades, ImageBuffer& ramp,
                 float& rowStep) {
    const int32_t size = std::max(colourTable.count, 1);
    int32_t rows = 1;
    while (rows < size && rows <= 32767) rows *= 2;
    if (rows > 32767) rows = size;
    const auto length = static_cast<int32_t>(shades.empty() ? 1 : shades.size());
    int32_t columns = 64;
    // Up to 16 shades keep 64 columns; 20 shades need 80 and get 128; 200 shades are capped at
    // 512.
    if (4 * length >= 68) {
        while (columns < 4 * length && columns < 512) columns *= 2;
    }
    if (!SizeImageBuffer(ramp, columns, rows)) return false;
    rowStep = 1.0f / static_cast<float>(rows);
    for (int32_t i = 0; i < rows; ++i) {
        // Rows past the table's end repeat entry 0, and an empty table gives one white row.
        uint32_t colour = colourTable.count > 0 ? colourTable[i < colourTable.count ? i : 0] : 0x00FFFFFFu;
        if (colour >= kColourWhiteFrom) colour = 0x00FFFFFFu;  // white, and the stream markers
        for (int32_t j = 0; j < columns; ++j) {
            // Column j uses shade j × length / columns: with 16 shades over 64 columns, columns 0
            // to 3 use shade 0.
            const uint32_t s = shades.empty() ? 255 : shades[static_cast<size_t>(j * length / columns)];
            uint8_t* texel = ramp.pixels + 4 * (static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j));
            // Truncated: red 200 at shade 160 gives 125.
            texel[0] = static_cast<uint8_t>((colour & 0xFF) * s / 255);
            texel[1] = static_cast<uint8_t>(((colour >> 8) & 0xFF) * s / 255);
            texel[2] = static_cast<uint8_t>(((colour >> 16) & 0xFF) * s / 255);
            texel[3] = 255;
        }
    }
    return true;
}
