/*
 * Writes a loaded model as MZA text. RunExport loads the source into model slot 0 and walks the
 * frames; for each corner of each face it formats a point line (position and normal, scaled or cut
 * to hundredths). On the first frame only, it also formats a texture-coordinate line. Identical
 * lines share one index through FindOrAppend. The first frame also fixes the six indexes of each
 * face, opens channel 0 and writes the head; after that, every frame writes its own point list.
 * OutputBuffer gathers the text and writes it out in pieces of about 64 KiB. FormatCornerLine and
 * FormatCoordLine give the same formatting for one row of a BasicArray.
 */
#include "app/export_pipeline.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/line_table.h"
#include "runtime/files/file_channels.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/number_convert.h"
#include "runtime/values/number_text.h"

namespace {

// None stands for any shrink text other than the three names.
enum class ShrinkMode { None, Both, Positions, Normals };

ShrinkMode ShrinkModeOf(TextView shrink) {
    if (CompareTexts(Compare::Equal, shrink, "shrink")) return ShrinkMode::Both;
    if (CompareTexts(Compare::Equal, shrink, "shrinkv")) return ShrinkMode::Positions;
    if (CompareTexts(Compare::Equal, shrink, "shrinkn")) return ShrinkMode::Normals;
    return ShrinkMode::None;
}

// Room for one line of six numbers with its separators.
constexpr int kLineRoom = 6 * (kNumberTextMax + 2) + 8;

// FormatNumber returns the number of characters it wrote, so the result points just past the
// number.
char* AppendNumber(char* out, double value) { return out + FormatNumber(value, out); }

// The point line of one corner row (x, y, z, u, v, colour, nx, ny, nz) into out.
int FormatCornerInto(char* out, const double* row, ShrinkMode mode, double scale) {
    const bool cutPositions = mode == ShrinkMode::Both || mode == ShrinkMode::Positions;
    const bool cutNormals = mode == ShrinkMode::Both || mode == ShrinkMode::Normals;
    // Columns 3 to 5 (u, v, colour) never appear in a point line. Cut values go through CutValue;
    // the others are simply multiplied by scale.
    auto value = [&](int column, bool cut) { return cut ? CutValue(scale, row[column]) : scale * row[column]; };
    char* p = out;
    p = AppendNumber(p, value(0, cutPositions));
    *p++ = '\t';
    p = AppendNumber(p, value(1, cutPositions));
    *p++ = '\t';
    p = AppendNumber(p, value(2, cutPositions));
    *p++ = '\t';
    *p++ = '\t';
    p = AppendNumber(p, value(6, cutNormals));
    *p++ = '\t';
    p = AppendNumber(p, value(7, cutNormals));
    *p++ = '\t';
    p = AppendNumber(p, value(8, cutNormals));
    // The returned length does not count a terminator; callers either write one or wrap the buffer
    // in a TextView.
    return static_cast<int>(p - out);
}

int FormatCoordInto(char* out, const double* row) {
    char* p = AppendNumber(out, row[3]);
    *p++ = '\t';
    p = AppendNumber(p, -row[4]);  // the sign bit inverted: a v of 0 gives -0
    return static_cast<int>(p - out);
}

// The output text, handed to channel 0 in large pieces.
class OutputBuffer {
public:
    void Append(TextView text) { text_.append(text.text, static_cast<size_t>(text.length)); }
    void Append(const char* text) { text_.append(text); }
    void AppendNumber(double value) {
        char number[kNumberTextMax + 1];
        text_.append(number, static_cast<size_t>(FormatNumber(value, number)));
    }
    void AppendInt(int32_t value) {
        const BasicString digits = IntToText(value);
        Append(digits);
    }
    // Lines end in CR LF. Size is checked only at a line's end, so a piece written out can be a
    // little over 64 KiB.
    void EndLine() {
        text_ += "\r\n";
        if (text_.size() >= kFlushSize) Flush();
    }
    void Flush() {
        // Nothing is appended before RunExport opens channel 0, so every write goes to the open
        // target.
        if (!text_.empty()) ChannelWriteBytes(0, TextView(text_.data(), static_cast<int32_t>(text_.size())));
        text_.clear();
    }

private:
    // 65536 bytes.
    static constexpr size_t kFlushSize = 1 << 16;
    std::string text_;
};

// The head lists the title, a note naming the shrink text and scale, the coordinate lines, the
// faces, and finally the frame count.
void WriteHead(OutputBuffer& out, const ExportSettings& settings, const LineTable& coords,
               const std::vector<int32_t>& faceRefs, int32_t faceCount) {
    out.Append("MZWA 1.1 #MZA-FILE ver. 1.1");
    out.EndLine();
    out.Append("#This is an automatically generated File! ");
    out.Append(settings.shrink);
    out.Append(" was used. Scale factor was x");
    out.AppendNumber(settings.scale);
    out.Append(".");
    out.EndLine();
    // The hint appears only when the shrink text is exactly this phrase, which RunExport sets when
    // no shrink was named and the model has faces.
    if (CompareTexts(Compare::Equal, settings.shrink, "No shrink function")) {
        out.Append(
            "#If you're having problems reading the values, due to inadequate spacing, try shrink, shrinkv (for "
            "vertexes only) or shrinkn (for normals only).");
        out.EndLine();
    }
    out.EndLine();
    out.AppendInt(LineCount(coords));
    out.Append(" #TexCount");
    out.EndLine();
    for (int32_t i = 0; i < LineCount(coords); ++i) {
        out.Append(LineAt(coords, i));
        out.EndLine();
    }
    out.EndLine();
    out.AppendInt(faceCount);
    out.Append(" #FaceCount");
    out.EndLine();
    for (int32_t face = 0; face < faceCount; ++face) {
        // Each face gets a fixed colour line, then "3 " and six tab-separated indexes: point and
        // coordinate for each of its three corners.
        out.Append("255\t255\t255");
        out.EndLine();
        out.Append("3 ");
        for (int k = 0; k < 6; ++k) {
            out.Append("\t");
            out.AppendInt(faceRefs[static_cast<size_t>(face) * 6 + static_cast<size_t>(k)]);
        }
        out.EndLine();
    }
    out.EndLine();
    out.AppendNumber(settings.frames);
    out.Append(" #FrameCount");
    out.EndLine();
}

void WriteFrame(OutputBuffer& out, const LineTable& points, double frame) {
    out.EndLine();
    // The frame number here counts from 0, while the progress text counts from 1.
    out.AppendNumber(LineCount(points));
    out.Append(" #PointCount of Frame ");
    out.AppendNumber(frame);
    out.EndLine();
    for (int32_t i = 0; i < LineCount(points); ++i) {
        out.Append(LineAt(points, i));
        out.EndLine();
    }
}

}  // namespace

double CutValue(double scale, double value) {
    // Extended precision keeps S x V x 100 from rounding up to the next
    // integer: scale 0.015 at 2.0 is 2.99999999999999988898 there, 3 in double.
    const long double product = static_cast<long double>(scale) * static_cast<long double>(value) * 100.0L;
    // The test is written negated so that NaN fails it too. The bounds lie just outside the 32-bit
    // range, so every product that passes truncates into int32.
    if (!(product > -2147483649.0L && product < 2147483648.0L)) return scale * value;  // also NaN
    // The conversion truncates toward zero: -123.9 hundredths becomes -123, giving -1.23.
    const int32_t hundredths = static_cast<int32_t>(product);
    return static_cast<double>(hundredths) / 100.0;
}

BasicString FormatCornerLine(BasicArray<double>& corners, int32_t c, TextView shrink, double scale) {
    double row[9];
    // ArrayElement takes the corner as its first index, so row c holds corner c's nine columns.
    for (int32_t k = 0; k < 9; ++k) row[k] = ArrayElement(corners, c, k);
    char line[kLineRoom];
    // The terminator goes after the returned length, so the BasicString is built from exactly that
    // line.
    line[FormatCornerInto(line, row, ShrinkModeOf(shrink), scale)] = 0;
    return BasicString(line);
}

BasicString FormatCoordLine(BasicArray<double>& corners, int32_t c) {
    double row[9];
    for (int32_t k = 0; k < 9; ++k) row[k] = ArrayElement(corners, c, k);
    char line[kLineRoom];
    line[FormatCoordInto(line, row)] = 0;
    return BasicString(line);
}

ExportResult RunExport(ExportSettings& settings, ExportProgressHook progress) {
    // These defaults are written back into the caller's settings, and the head shows the corrected
    // values.
    if (settings.scale == 0) settings.scale = 1;
    if (settings.frames == 0) settings.frames = 1;

    // A file that does not load as a model must not export an empty model, or
    // the model of an earlier job under the new name.
    ModelStoreEmpty(0);
    ModelLoad(settings.source, 0);
    // A failed load returns before channel 0 is opened, so no target is created.
    if (!Models().slots[0].loaded) return ExportResult::CannotRead;

    const int32_t faceCount = ModelFaceCount(0);
    const ShrinkMode mode = ShrinkModeOf(settings.shrink);
    // A model with no faces keeps its shrink text unchanged in the head.
    if (mode == ShrinkMode::None && faceCount > 0) StringAssignText(settings.shrink, "No shrink function");

    LineTable points;
    LineTable coords;
    // Six indexes per face: a point and a coordinate for each of its three corners.
    std::vector<int32_t> faceRefs(static_cast<size_t>(faceCount) * 6);
    BasicArray<double> corners;
    OutputBuffer out;
    char line[kLineRoom];

    // With a frame count of 3 this visits frames 0, 1 and 2.
    for (double frame = 0; frame <= settings.frames - 1; frame += 1) {
        if (progress != nullptr) {
            // Counted from 1, for example "Processing Frame 1/3".
            BasicString text = StringConcat("Processing Frame ", frame + 1);
            StringAppend(text, TextView("/"));
            StringAppend(text, settings.frames);
            progress(text, frame + 1, settings.frames);
        }
        // Points are collected again for each frame, while coordinates are collected only from the
        // first frame and kept.
        LineTableClear(points);
        const bool first = frame == 0;
        for (int32_t face = 0; face < faceCount; ++face) {
            ModelGetFace(0, TruncateToInt(frame), face, corners);
            for (int32_t c = 0; c < 3; ++c) {
                // Element [c][k] of the 3 x 9 array: the first index varies fastest.
                double values[kFaceColumns];
                for (int32_t k = 0; k < kFaceColumns; ++k) values[k] = corners.data[c + 3 * k];
                bool isNew = false;
                const int32_t point =
                    FindOrAppend(points, TextView(line, FormatCornerInto(line, values, mode, settings.scale)), isNew);
                // After the first frame only the points are needed; coordinates and face indexes
                // are already fixed.
                if (!first) continue;
                const int32_t coord = FindOrAppend(coords, TextView(line, FormatCoordInto(line, values)), isNew);
                faceRefs[static_cast<size_t>(face) * 6 + 2 * static_cast<size_t>(c)] = point;
                faceRefs[static_cast<size_t>(face) * 6 + 2 * static_cast<size_t>(c) + 1] = coord;
            }
        }
        // The head needs frame 0's coordinates and face indexes, so it is written only after frame
        // 0's faces are walked, and before frame 0's points.
        if (first) {
            ChannelOpen(0, settings.target, 0);
            WriteHead(out, settings, coords, faceRefs, faceCount);
        }
        WriteFrame(out, points, frame);
    }
    // Writes out the remaining text, which is under 64 KiB, before the channel closes.
    out.Flush();
    ChannelClose(0);
    return ExportResult::Done;
}
