/*
 * Reads mzw model files into a MeshObject, from a binary form (quantised or float records) or a
 * text form, and holds the colour helpers that the model store shares. LoadMzwFile reads the
 * leading magic number. On a match it passes the open source to ReadBinary; otherwise it closes
 * the source and lets the text reader parse the name, and BuildFromText turns the faces into fan
 * records. The binary path reads the header, the colour table and the texture coordinates,
 * prepares lookup tables for the index bytes once, then decodes frame by frame into reserved
 * streams. A failure logs the name and leaves the mesh cleared.
 */
#include "runtime/gfx3d/mzw_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/files/byte_reader.h"
#include "runtime/files/file_source.h"
#include "runtime/gfx3d/mzw_normal_table.h"
#include "runtime/host/debug_log.h"

namespace {

constexpr int64_t kHeaderRestBytes = 8 + 3 * 4;  // version and the three counts, after the magic
constexpr int64_t kFloatRecordBytes = 14;         // x, y, z, normalIndex, colourIndex
constexpr int64_t kQuantRecordBytes = 5;          // qx, qy, qz, normalIndex, colourIndex
constexpr int64_t kQuantFrameHeadBytes = 4 + 12 + 12;  // vertexCount, offset, scale
constexpr int64_t kFloatFrameHeadBytes = 4;

// A text model's faces repeat in every frame, so a few faces and many nearly
// empty frames could ask for far more records than the text holds numbers. A
// model may make at most this many records per entry it read (coordinate,
// face, corner, frame or point); the converter's output makes about eight.
constexpr int64_t kTextRecordsPerEntry = 32;

bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// The file is read in whole pieces (a header, a table, a frame), taken
// without a copy from a memory source; the source closes on every way out.
struct MzwReader {
    FileSource source;

    MzwReader() = default;
    MzwReader(const MzwReader&) = delete;
    MzwReader& operator=(const MzwReader&) = delete;
    // The destructor closes the source, so every early return in LoadMzwFile closes it without
    // extra code.
    ~MzwReader() { FileSourceClose(source); }
};

// What a record's colourIndex selects, worked out once per colour entry.
struct RecordColour {
    uint32_t colour = 0;
    float red = 0, green = 0, blue = 0, alpha = 0;
    // Set when the colour is one of the stream marker values, which switch the primitive mode
    // instead of colouring a vertex.
    bool marker = false;
    bool valid = false;  // an entry of the file's table
};

// What the records' index bytes select, prepared once per file.
struct FrameTables {
    RecordColour colours[256];
    MzwNormal normals[256];
    const uint8_t* texCoords = nullptr;  // texCoordCount (u, v) float pairs
    int32_t texCoordCount = 0;
};

// Normals are filled for all 256 index bytes, but colour entries only for indices inside the
// file's table; the rest stay invalid, so FinishRecord rejects any record that uses them. For
// example, a table of 3 colours makes indices 3 to 255 invalid.
void PrepareTables(FrameTables& tables, const GrowArray<uint32_t>& colourTable) {
    for (int32_t i = 0; i < 256; ++i) {
        tables.normals[i] = MzwNormalFor(static_cast<uint8_t>(i));
        RecordColour& entry = tables.colours[i];
        if (i >= colourTable.count) continue;
        MeshVertex vertex{};
        SetVertexColour(vertex, colourTable[i]);
        entry = {vertex.colour, vertex.red, vertex.green, vertex.blue, vertex.alpha,
                 IsStreamMarker(vertex.colour), true};
    }
}

// The fields every record gets the same way in both binary formats. False for
// a colour index beyond the table, or a vertex (not a marker) whose position
// or texture coordinate is not finite.
bool FinishRecord(MeshVertex& vertex, int32_t record, uint8_t normalIndex, uint8_t colourIndex,
                  const FrameTables& tables) {
    const MzwNormal& normal = tables.normals[normalIndex];
    vertex.nx = normal.x;
    vertex.ny = normal.y;
    vertex.nz = normal.z;
    // The texture coordinate is chosen by record position, not by an index byte: record 5 reads
    // bytes 40 to 47. ReadFrames keeps every record below texCoordCount.
    const uint8_t* texCoord = tables.texCoords + 8 * static_cast<int64_t>(record);
    vertex.u = LoadF32(texCoord);
    vertex.v = LoadF32(texCoord + 4);
    const RecordColour& colour = tables.colours[colourIndex];
    vertex.colour = colour.colour;
    vertex.colourIndex = colourIndex;
    vertex.red = colour.red;
    vertex.green = colour.green;
    vertex.blue = colour.blue;
    vertex.alpha = colour.alpha;
    return colour.valid &&
           (colour.marker || (Finite(vertex.x, vertex.y, vertex.z) && std::isfinite(vertex.u) &&
                              std::isfinite(vertex.v)));
}

// Float format: 14-byte records of three floats and two index bytes.
bool DecodeFloatFrame(const uint8_t* body, int32_t count, const FrameTables& tables, MeshVertex* out) {
    bool good = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = body + kFloatRecordBytes * i;
        MeshVertex vertex{};
        vertex.x = LoadF32(record);
        vertex.y = LoadF32(record + 4);
        vertex.z = LoadF32(record + 8);
        // Decoding continues past a bad record and the results are combined, so out is fully
        // written before the caller sees the failure.
        good &= FinishRecord(vertex, i, record[12], record[13], tables);
        out[i] = vertex;
    }
    return good;
}

// (q - offset) x scale in single precision, rounded after each step as the
// files were made: wider intermediates would give different positions.
float Dequantise(uint8_t q, float offset, float scale) {
    // Example: q 200, offset 128 and scale 0.5 give 72, then 36.
    const float difference = static_cast<float>(q) - offset;
    return difference * scale;
}

// Quantised format: 5-byte records of three position bytes and two index bytes.
bool DecodeQuantFrame(const uint8_t* body, int32_t count, const float (&offset)[3], const float (&scale)[3],
                      const FrameTables& tables, MeshVertex* out) {
    // Entry 0 of MzwNormalTable is copied into aux2 and aux3 of every record.
    const MzwNormal first = MzwNormalTable[0];
    bool good = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* record = body + kQuantRecordBytes * i;
        MeshVertex vertex{};
        vertex.x = Dequantise(record[0], offset[0], scale[0]);
        vertex.y = Dequantise(record[1], offset[1], scale[1]);
        vertex.z = Dequantise(record[2], offset[2], scale[2]);
        good &= FinishRecord(vertex, i, record[3], record[4], tables);
        vertex.v = -vertex.v;  // this format stores v with the opposite sign
        vertex.aux2[0] = vertex.aux3[0] = first.x;
        vertex.aux2[1] = vertex.aux3[1] = first.y;
        vertex.aux2[2] = vertex.aux3[2] = first.z;
        out[i] = vertex;
    }
    return good;
}

ReadStatus ReadFrames(FileSource& source, MeshObject& mesh, int32_t frameCount, bool floatFormat,
                      FrameTables& tables) {
    const int64_t headBytes = floatFormat ? kFloatFrameHeadBytes : kQuantFrameHeadBytes;
    const int64_t recordBytes = floatFormat ? kFloatRecordBytes : kQuantRecordBytes;
    // Checked before anything is reserved: the frame heads alone must fit in the bytes left, so a
    // huge frameCount in a short file fails without allocating. For example, 1000 quantised frames
    // need 28,000 bytes.
    if (frameCount < 0 || frameCount * headBytes > BytesLeft(source)) return ReadStatus::ReadError;
    if (!GrowArrayReserve(mesh.frames, frameCount)) return ReadStatus::NoMemory;

    ReadScratch frameScratch;
    ReadStatus status = ReadStatus::Ok;
    for (int32_t f = 0; f < frameCount; ++f) {
        const uint8_t* head = TakeBytes(source, headBytes, frameScratch, status);
        if (head == nullptr) return status;
        const int32_t count = LoadI32(head);
        // Record i takes texture coordinate i, so no frame may outnumber them.
        if (count < 0 || count > tables.texCoordCount || count * recordBytes > BytesLeft(source)) {
            return ReadStatus::ReadError;
        }
        float offset[3], scale[3];
        // Float frames have no offset or scale; these arrays are only read by the quantised
        // decoder.
        for (int axis = 0; axis < 3 && !floatFormat; ++axis) {
            offset[axis] = LoadF32(head + 4 + 4 * axis);
            scale[axis] = LoadF32(head + 16 + 4 * axis);
        }

        GrowArrayAppend(mesh.frames, MeshFrame{});  // within the reserved room
        GrowArray<MeshVertex>& stream = mesh.frames[mesh.frames.count - 1].stream;
        // Reserved before decoding, so the decoders write straight into stream.data up to count.
        if (!GrowArrayReserve(stream, count)) return ReadStatus::NoMemory;
        const uint8_t* body = TakeBytes(source, count * recordBytes, frameScratch, status);
        if (body == nullptr) return status;
        const bool good = floatFormat ? DecodeFloatFrame(body, count, tables, stream.data)
                                      : DecodeQuantFrame(body, count, offset, scale, tables, stream.data);
        // The count is set even when decoding failed, so the frame's records are cleared with the
        // mesh on the failure path.
        stream.count = count;
        if (!good) return ReadStatus::ReadError;
    }
    return ReadStatus::Ok;
}

ReadStatus ReadBinary(FileSource& source, MeshObject& mesh) {
    ReadScratch headScratch;
    ReadStatus status = ReadStatus::Ok;
    const uint8_t* head = TakeBytes(source, kHeaderRestBytes, headScratch, status);
    if (head == nullptr) return status;
    const double version = LoadF64(head);
    if (!(version >= kMzwOldestVersion && version <= kMzwFloatVersion)) {  // not-a-number fails too
        char line[512];
        std::snprintf(line, sizeof line, "Wrong .mzw version: %.2f. Can use 1.02-%.2f\n", version,
                      kMzwFloatVersion);
        DebugLog(line);
        return ReadStatus::ReadError;
    }
    const int32_t frameCount = LoadI32(head + 8);
    const int32_t colourCount = LoadI32(head + 12);
    const int32_t texCoordCount = LoadI32(head + 16);

    // Negative counts are refused before multiplying, and widening to 64 bits keeps count times 4
    // or 8 from overflowing.
    if (colourCount < 0 || texCoordCount < 0) return ReadStatus::ReadError;
    ReadScratch colourScratch;
    const uint8_t* colours = TakeBytes(source, int64_t{colourCount} * 4, colourScratch, status);
    if (colours == nullptr) return status;
    if (!GrowArrayReserve(mesh.colourTable, colourCount)) return ReadStatus::NoMemory;
    for (int32_t i = 0; i < colourCount; ++i) mesh.colourTable.data[i] = LoadU32(colours + 4 * i);
    mesh.colourTable.count = colourCount;

    FrameTables tables;
    ReadScratch texCoordScratch;  // stays valid while the frames are read
    // Kept as a pointer to the coordinate bytes, which FinishRecord reads during every frame.
    tables.texCoords = TakeBytes(source, int64_t{texCoordCount} * 8, texCoordScratch, status);
    if (tables.texCoords == nullptr) return status;
    tables.texCoordCount = texCoordCount;
    PrepareTables(tables, mesh.colourTable);

    // A version at or above kMzwFloatVersion selects float records; a lower version selects
    // quantised records.
    return ReadFrames(source, mesh, frameCount, version >= kMzwFloatVersion, tables);
}

// Each face becomes a fan marker followed by one record per point index, repeated in every frame
// with that frame's points. Example: two faces of 3 and 4 points make 1+3+1+4 = 9 records per
// frame.
ReadStatus BuildFromText(const TextModel& model, MeshObject& mesh) {
    MeshClear(mesh);
    int64_t recordsPerFrame = 0;
    int64_t entries = int64_t{model.coordinates.count} + model.faces.count + model.frames.count;
    for (const TextFace& face : model.faces) {
        recordsPerFrame += 1 + int64_t{face.pointIndices.count};
        entries += face.pointIndices.count;
    }
    for (const TextFrame& frame : model.frames) entries += frame.points.count;
    // Example: 2 faces of 4 points give 10 records per frame, or 1000 over 100 frames. With 8
    // points per frame, the entries are 2 faces + 8 corners + 100 frames + 800 points = 910, which
    // allows up to 29,120, so this model passes.
    if (recordsPerFrame * model.frames.count > kTextRecordsPerEntry * entries) return ReadStatus::ReadError;
    if (!GrowArrayReserve(mesh.frames, model.frames.count)) return ReadStatus::NoMemory;

    // Without texture coordinates, u and v stay zero and coordIndices is never read.
    const bool withCoords = model.coordinates.count > 0;
    MeshVertex marker{};
    SetVertexColour(marker, kMarkerFan);
    for (const TextFrame& textFrame : model.frames) {
        GrowArrayAppend(mesh.frames, MeshFrame{});  // within the reserved room
        GrowArray<MeshVertex>& stream = mesh.frames[mesh.frames.count - 1].stream;
        // Reserved to the exact per-frame total, so the unchecked writes below stay in range.
        if (!GrowArrayReserve(stream, recordsPerFrame)) return ReadStatus::NoMemory;
        for (const TextFace& face : model.faces) {
            stream.data[stream.count++] = marker;
            MeshVertex corner{};
            // The face colour packs red, green and blue into bits 0-7, 8-15 and 16-23, each masked
            // to one byte, and all the face's corners share it.
            SetVertexColour(corner, (static_cast<uint32_t>(face.red) & 0xFF) |
                                        (static_cast<uint32_t>(face.green) & 0xFF) << 8 |
                                        (static_cast<uint32_t>(face.blue) & 0xFF) << 16);
            for (int32_t c = 0; c < face.pointIndices.count; ++c) {
                const int32_t p = face.pointIndices[c];
                // Point indices refer to the current frame's points, so a frame with fewer points
                // fails the whole load.
                if (p < 0 || p >= textFrame.points.count) return ReadStatus::ReadError;
                const TextPoint& point = textFrame.points[p];
                corner.x = point.x;
                corner.y = point.y;
                corner.z = point.z;
                corner.nx = point.nx;
                corner.ny = point.ny;
                corner.nz = point.nz;
                if (!Finite(corner.x, corner.y, corner.z) || !Finite(corner.nx, corner.ny, corner.nz)) {
                    return ReadStatus::ReadError;
                }
                if (withCoords) {
                    const int32_t t = face.coordIndices[c];
                    if (t < 0 || t >= model.coordinates.count) return ReadStatus::ReadError;
                    corner.u = model.coordinates[t].u;
                    // v is negated here, as ModelAddVertex and the quantised decoder also do.
                    corner.v = -model.coordinates[t].v;
                    if (!std::isfinite(corner.u) || !std::isfinite(corner.v)) return ReadStatus::ReadError;
                }
                stream.data[stream.count++] = corner;
            }
        }
    }
    // The table holds at most kTextModelColourLimit distinct colours; more than that fails the
    // load.
    switch (RebuildColourTable(mesh, kTextModelColourLimit)) {
        case ColourTableResult::Ok: return ReadStatus::Ok;
        case ColourTableResult::TooMany: return ReadStatus::ReadError;
        case ColourTableResult::NoMemory: return ReadStatus::NoMemory;
    }
    // Reached only for a result outside the three enumerators.
    return ReadStatus::ReadError;
}

bool Refuse(MeshObject& mesh, TextView name, ReadStatus status) {
    // Memory failures and format failures are logged under different first lines.
    LogLoadFailure(status == ReadStatus::NoMemory ? "# malloc error\n" : "# read error\n", name);
    MeshClear(mesh);
    return false;
}

}  // namespace

void LogLoadFailure(const char* firstLine, TextView name) {
    DebugLog(firstLine);
    const BasicString line = StringConcat(name, "\n");
    DebugLog(line.text);
}

// Values from kColourWhiteFrom up give white; below that, the low three bytes are red, green and
// blue. For example, 0x0000FF80 gives red 128/255, green 1 and blue 0. Alpha is 1 in both cases.
void SetVertexColour(MeshVertex& vertex, uint32_t colour) {
    vertex.colour = colour;
    if (colour >= kColourWhiteFrom) {
        vertex.red = vertex.green = vertex.blue = 1;
    } else {
        vertex.red = static_cast<float>(colour & 0xFF) / 255.0f;
        vertex.green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
        vertex.blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    }
    vertex.alpha = 1;
}

// Gives every record an index into a fresh table of distinct colours, in first-seen order over all
// frames. The table may grow to the smaller of the record total and limit. A new colour beyond
// that gives TooMany when the records exceed limit, and NoMemory otherwise. On any failure the
// table is left empty.
ColourTableResult RebuildColourTable(MeshObject& mesh, int64_t limit) {
    GrowArrayClear(mesh.colourTable);
    int64_t records = 0;
    for (const MeshFrame& frame : mesh.frames) records += frame.stream.count;
    const int64_t most = std::min<int64_t>(std::min<int64_t>(records, limit), INT32_MAX);

    // Open addressing over colour table positions, at most half full.
    int bits = 4;
    while ((int64_t{1} << bits) < 2 * most) ++bits;
    // bits starts at 4 and grows until there are at least twice as many slots as most: 100 records
    // give 256 slots, and zero records give 16.
    const size_t slotCount = size_t{1} << bits;
    auto* slots = static_cast<int32_t*>(std::malloc(slotCount * sizeof(int32_t)));
    if (slots == nullptr) return ColourTableResult::NoMemory;
    std::memset(slots, 0xFF, slotCount * sizeof(int32_t));  // -1: free

    GrowArray<uint32_t>& table = mesh.colourTable;
    ColourTableResult result = ColourTableResult::Ok;
    for (MeshFrame& frame : mesh.frames) {
        for (MeshVertex& vertex : frame.stream) {
            // The top bits of the 64-bit product pick the starting slot; collisions probe onward
            // linearly with wrap-around.
            size_t at = static_cast<size_t>((uint64_t{vertex.colour} * 0x9E3779B97F4A7C15u) >> (64 - bits));
            while (slots[at] >= 0 && table[slots[at]] != vertex.colour) at = (at + 1) & (slotCount - 1);
            if (slots[at] < 0) {
                // Stopping at most keeps the slots at most half full, so the probe above always
                // reaches a free slot or a match.
                if (table.count >= most) {
                    result = records > limit ? ColourTableResult::TooMany : ColourTableResult::NoMemory;
                    break;
                }
                if (table.count == table.capacity &&
                    !GrowArrayReserve(table, std::max<int64_t>(16, 2 * int64_t{table.capacity}))) {
                    result = ColourTableResult::NoMemory;
                    break;
                }
                slots[at] = table.count;
                table.data[table.count++] = vertex.colour;
            }
            // A colour seen before reuses its index, since the slots store table positions rather
            // than colours.
            vertex.colourIndex = static_cast<uint32_t>(slots[at]);
        }
        if (result != ColourTableResult::Ok) break;
    }
    std::free(slots);
    if (result != ColourTableResult::Ok) GrowArrayClear(table);
    return result;
}

// Clears the mesh on any failure, so callers do not receive a half-built mesh.
bool BuildMeshFromText(const TextModel& model, MeshObject& mesh) {
    if (BuildFromText(model, mesh) == ReadStatus::Ok) return true;
    MeshClear(mesh);
    return false;
}

bool LoadMzwFile(MeshObject& mesh, TextView name) {
    MeshClear(mesh);
    MzwReader reader;
    if (!FileSourceOpen(reader.source, name)) return false;
    int32_t magic = 0;
    // A source too short for the number, or one that starts with another value, is read as text.
    const bool binary = ReadI32(reader.source, magic) && magic == kMzwMagic;
    ReadStatus status = ReadStatus::Ok;
    if (binary) {
        status = ReadBinary(reader.source, mesh);
    } else {
        FileSourceClose(reader.source);  // the text reader opens the name itself
        TextModel text;
        status = ReadTextModel(text, name) ? BuildFromText(text, mesh) : ReadStatus::ReadError;
    }
    if (status != ReadStatus::Ok) return Refuse(mesh, name, status);
    // loaded is set only after the whole read has succeeded.
    mesh.loaded = true;
    return true;
}
