#include "runtime/gfx3d/text_model_reader.h"

#include <cstring>
#include <limits>

#include "runtime/values/number_convert.h"
#include "runtime/values/number_text.h"

namespace {

// Bytes of a comment searched for its line feed: eight pieces of 64 on disk,
// one byte less in memory.
constexpr int32_t kCommentPiece = 64;
constexpr int32_t kDiskCommentLimit = 8 * kCommentPiece;
constexpr int32_t kMemoryCommentLimit = kDiskCommentLimit - 1;

bool IsSeparator(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

bool ReadByte(FileSource& source, uint8_t& byte) { return FileSourceRead(source, &byte, 1) == 1; }

// Skips the rest of a comment's line, line feed included, when the line feed
// lies within the bytes examined. Otherwise reading goes on after them and the
// rest of the comment reads as tokens.
void SkipComment(FileSource& source) {
    const int32_t limit = source.handle != kNoFile ? kDiskCommentLimit : kMemoryCommentLimit;
    const int32_t start = source.position;
    uint8_t piece[kCommentPiece];
    for (int32_t examined = 0; examined < limit;) {
        const int32_t want = limit - examined < kCommentPiece ? limit - examined : kCommentPiece;
        const int32_t got = FileSourceRead(source, piece, want);
        if (got <= 0) return;  // the comment runs to the end of the source
        const void* lineFeed = std::memchr(piece, '\n', static_cast<size_t>(got));
        if (lineFeed != nullptr) {
            const int64_t after = static_cast<const uint8_t*>(lineFeed) - piece + 1;
            FileSourceSeek(source, int64_t{start} + examined + after);
            return;
        }
        examined += got;
    }
}

// Reads separators and comments up to the next token byte, which is consumed
// and returned. False when the source ends first.
bool SkipToToken(FileSource& source, uint8_t& first) {
    for (;;) {
        if (!ReadByte(source, first)) return false;
        if (first == '#') {
            SkipComment(source);
        } else if (!IsSeparator(first)) {
            return true;
        }
    }
}

// Whether another token can start; the source then stands at its first byte.
bool TokenAhead(FileSource& source) {
    uint8_t first = 0;
    if (!SkipToToken(source, first)) return false;
    return FileSourceSeek(source, int64_t{source.position} - 1);
}

// The next token's text, zero-terminated in token; its length (0 when the
// source ends before a token starts). Characters beyond the 1023rd are read
// and dropped, so the rest of a long token never starts a token of its own.
int32_t ReadTokenText(FileSource& source, char (&token)[kTextTokenBytes]) {
    int32_t length = 0;
    uint8_t byte = 0;
    if (SkipToToken(source, byte)) {
        for (;;) {
            if (length < kTextTokenBytes - 1) token[length++] = static_cast<char>(byte);
            if (!ReadByte(source, byte) || IsSeparator(byte)) break;
            if (byte == '#') {
                SkipComment(source);
                break;
            }
        }
    }
    token[length] = 0;
    return length;
}

// Narrowing as IEEE rounding does it, spelled out: values that round beyond the
// largest single float become infinities.
float NarrowToFloat(double value) {
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // largest float plus half a step
    if (value >= kRoundsToInfinity) return std::numeric_limits<float>::infinity();
    if (value <= -kRoundsToInfinity) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int32_t ReadIntToken(FileSource& source) { return TruncateToInt(ReadToken(source)); }

void ReadCoordinates(FileSource& source, TextModel& model) {
    const int32_t count = ReadIntToken(source);
    for (int32_t i = 0; i < count && TokenAhead(source); ++i) {
        TextCoord coord;
        coord.u = ReadToken(source);
        coord.v = ReadToken(source);
        GrowArrayAppend(model.coordinates, coord);
    }
}

void ReadFaces(FileSource& source, TextModel& model) {
    const int32_t count = ReadIntToken(source);
    for (int32_t i = 0; i < count && TokenAhead(source); ++i) {
        TextFace face;
        face.red = ReadIntToken(source);
        face.green = ReadIntToken(source);
        face.blue = ReadIntToken(source);
        const int32_t corners = ReadIntToken(source);
        for (int32_t c = 0; c < corners && TokenAhead(source); ++c) {
            GrowArrayAppend(face.pointIndices, ReadIntToken(source));
            GrowArrayAppend(face.coordIndices, ReadIntToken(source));
        }
        GrowArrayAppend(model.faces, std::move(face));
    }
}

void ReadFrames(FileSource& source, TextModel& model, bool withNormals) {
    const int32_t count = ReadIntToken(source);
    for (int32_t i = 0; i < count && TokenAhead(source); ++i) {
        TextFrame frame;
        const int32_t points = ReadIntToken(source);
        for (int32_t p = 0; p < points && TokenAhead(source); ++p) {
            TextPoint point;
            point.x = ReadToken(source);
            point.y = ReadToken(source);
            point.z = ReadToken(source);
            if (withNormals) {
                point.nx = ReadToken(source);
                point.ny = ReadToken(source);
                point.nz = ReadToken(source);
            }
            GrowArrayAppend(frame.points, point);
        }
        GrowArrayAppend(model.frames, std::move(frame));
    }
}

}  // namespace

float ReadToken(FileSource& source) {
    char token[kTextTokenBytes];
    const int32_t length = ReadTokenText(source, token);
    return NarrowToFloat(TextToNumber(TextView(token, length)));
}

bool ReadTextModel(TextModel& model, TextView name) {
    GrowArrayClear(model.coordinates);
    GrowArrayClear(model.faces);
    GrowArrayClear(model.frames);

    FileSource source;
    if (!FileSourceOpen(source, name)) return false;
    char magic[kTextTokenBytes];
    const int32_t length = ReadTokenText(source, magic);
    if (length != 4 || std::memcmp(magic, "MZWA", 4) != 0) {
        FileSourceClose(source);
        return false;
    }
    // Compared as single floats, so that the text 1.1 itself passes.
    const float version = ReadToken(source);
    if (version > 1.1f) {
        FileSourceClose(source);
        return false;
    }
    ReadCoordinates(source, model);
    ReadFaces(source, model);
    ReadFrames(source, model, version >= 1.1f);
    FileSourceClose(source);  // anything after the last frame is not read
    return true;
}
