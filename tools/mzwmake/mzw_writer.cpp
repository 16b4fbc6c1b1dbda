// MZW bytes from model data, model data from a description, and the checks the
// loader would make.
#include "tools/mzwmake/mzw_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

// Written first in every MZW file as a 32-bit little-endian value.
constexpr uint32_t kMzwMagic = 13021975;
// These three values are colour-table entries that Marker searches for, so that a record whose
// colour index points at one of them starts a list, strip or fan rather than being a vertex.
constexpr uint32_t kTrianglesMarker = 0xFFFFFFFF;
constexpr uint32_t kStripMarker = 0xFFFFFFFE;
constexpr uint32_t kFanMarker = 0xFFFFFFFD;

// Little-endian, byte by byte, whatever the host's byte order.
void Put8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// memcpy copies the float's bit pattern without an aliasing cast, so NaN and infinity are stored
// bit for bit.
void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(out, bits);
}

// Copies the version's bits the same way and writes all 8 bytes, low byte first.
void PutDouble(std::vector<uint8_t>& out, double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// Stores a count in 32 bits, keeping only the low 32 bits of count.
void PutCount(std::vector<uint8_t>& out, size_t count) { Put32(out, static_cast<uint32_t>(count)); }

// ---- Description reader -------------------------------------------------

using Tokens = std::vector<std::string_view>;

// The words of one line, without its comment.
Tokens SplitLine(std::string_view line) {
    // Everything from the first '#' on is dropped, even in the middle of a word, e.g. 'v 1#x'
    // leaves 'v' and '1'.
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    Tokens tokens;
    size_t at = 0;
    while (at < line.size()) {
        // Tabs, carriage returns and the other ASCII blanks also separate words, so CRLF line
        // endings leave no trailing carriage return on the last word.
        const size_t start = line.find_first_not_of(" \t\r\v\f", at);
        if (start == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t\r\v\f", start);
        if (end == std::string_view::npos) end = line.size();
        tokens.push_back(line.substr(start, end - start));
        // The next search starts at the blank after the word; the loop ends once only blanks
        // remain.
        at = end;
    }
    return tokens;
}

std::string Quoted(std::string_view token) {
    std::string quoted;
    quoted.reserve(token.size() + 2);
    quoted += '\'';
    quoted += token;
    quoted += '\'';
    return quoted;
}

// A whole token as a number (from_chars: no locale, nan and inf allowed, a
// leading '+' tolerated). The message says what is wrong with it.
template <typename Number>
bool ParseReal(std::string_view token, Number& value, std::string& message) {
    std::string_view digits = token;
    // A single leading '+' is removed because from_chars rejects it; '+-1', '++1' and a lone '+'
    // keep their '+' and then fail as not a number.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    const auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Out-of-range is reported only after the whole numeral has been consumed, so a full-length
    // match with that code is well-formed but too large, e.g. '1e39' for a float; a partial match
    // falls through to the 'not a number' message.
    if (code == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
        message = Quoted(token) + (sizeof(Number) == 4 ? " is out of range for a 32-bit float"
                                                       : " is out of range for a 64-bit float");
        return false;
    }
    if (code != std::errc() || end != digits.data() + digits.size()) {
        message = Quoted(token) + " is not a number";
        return false;
    }
    return true;
}

// The whole token must be digits in base; from_chars rejects signs on unsigned types and values
// beyond uint64_t, and limit narrows the range further, e.g. '256' fails for a byte.
bool ParseUnsigned(std::string_view token, int base, uint64_t limit, uint64_t& value) {
    if (token.empty()) return false;
    const auto [end, code] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    return code == std::errc() && end == token.data() + token.size() && value <= limit;
}

// Used for colour channels, normal and colour indices, and quantised coordinates.
bool ParseByte(std::string_view token, uint8_t& value, std::string& message) {
    uint64_t number = 0;
    if (!ParseUnsigned(token, 10, 255, number)) {
        message = Quoted(token) + " is not a whole number from 0 to 255";
        return false;
    }
    value = static_cast<uint8_t>(number);
    return true;
}

// Parses a text description one line at a time into model_, with at most one statement per line.
// Each handler returns false and leaves its reason in message_, which Read prefixes with the line
// number. Order is enforced: 'mzw VERSION' comes first, then colours and texture coordinates, then
// frames with their records. The version decides whether frames take float or quantised records.
class DescriptionReader {
public:
    bool Read(const std::string& text, MzwModelData& model, std::string& error) {
        size_t start = 0;
        int lineNumber = 0;
        // Using <= lets a last line with no newline be read, and gives empty text one empty line;
        // after the final line start becomes size + 1 and the loop stops.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++lineNumber;
            const Tokens tokens = SplitLine(std::string_view(text).substr(start, end - start));
            if (!tokens.empty() && !Statement(tokens)) {
                error = "line " + std::to_string(lineNumber) + ": " + message_;
                return false;
            }
            start = end + 1;
        }
        // Text that is blank or only comments never sets the version, so it is rejected here
        // rather than yielding an empty model.
        if (!haveVersion_) {
            error = "line 1: the description is empty: it starts with 'mzw VERSION'";
            return false;
        }
        // model is assigned only here, so on any error the caller's model keeps its old contents.
        model = std::move(model_);
        return true;
    }

private:
    bool Fail(std::string message) {
        message_ = std::move(message);
        return false;
    }

    bool Statement(const Tokens& t) {
        const std::string_view word = t[0];
        // Until the version is known no other word is accepted, because the version decides how
        // frames and records parse.
        if (!haveVersion_ && word != "mzw") return Fail("expected 'mzw VERSION' before anything else");
        if (word == "mzw") return Version(t);
        if (word == "colour") return Colour(t);
        if (word == "texcoord") return TexCoord(t);
        if (word == "frame") return Frame(t);
        if (word == "v") return FloatRecord(t);
        if (word == "q") return QuantRecord(t);
        if (word == "strip") return Marker(t, kStripMarker);
        if (word == "fan") return Marker(t, kFanMarker);
        if (word == "triangles") return Marker(t, kTrianglesMarker);
        return Fail("unknown word " + Quoted(word));
    }

    bool Version(const Tokens& t) {
        if (haveVersion_) return Fail("'mzw' given twice");
        if (t.size() != 2) return Fail("expected 'mzw VERSION'");
        // ParseReal writes its own reason into message_, so its failure is simply passed on.
        if (!ParseReal(t[1], model_.version, message_)) return false;
        haveVersion_ = true;
        return true;
    }

    // Colour and texcoord statements are refused once any frame exists.
    bool BeforeFrames(std::string_view word) {
        if (model_.frames.empty()) return true;
        return Fail(Quoted(word) + " after the first frame: colours and texture coordinates come first");
    }

    bool Colour(const Tokens& t) {
        if (!BeforeFrames(t[0])) return false;
        if (t.size() == 5 && t[1] == "rgb") {
            uint8_t rgb[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                if (!ParseByte(t[2 + i], rgb[i], message_)) return false;
            }
            // Channels pack as 0xBBGGRR with red in the low byte; e.g. 'rgb 200 16 46' gives
            // 0x2E10C8.
            model_.colours.push_back(uint32_t{rgb[0]} | uint32_t{rgb[1]} << 8 | uint32_t{rgb[2]} << 16);
            return true;
        }
        if (t.size() != 2) return Fail("expected 'colour VALUE' or 'colour rgb R G B'");
        const std::string_view value = t[1];
        uint64_t number = 0;
        // The marker words put the marker values themselves into the table, which is what Marker
        // later searches for.
        if (value == "strip") {
            number = kStripMarker;
        } else if (value == "fan") {
            number = kFanMarker;
        } else if (value == "triangles") {
            number = kTrianglesMarker;
        } else if (value.size() > 2 && (value.substr(0, 2) == "0x" || value.substr(0, 2) == "0X")) {
            if (!ParseUnsigned(value.substr(2), 16, 0xFFFFFFFF, number)) return BadColour(value);
        } else if (!ParseUnsigned(value, 10, 0xFFFFFFFF, number)) {
            return BadColour(value);
        }
        model_.colours.push_back(static_cast<uint32_t>(number));
        return true;
    }

    bool BadColour(std::string_view value) {
        return Fail(Quoted(value) + " is not a colour: use 0xBBGGRR, a decimal number, 'rgb R G B', "
                                    "'strip', 'fan' or 'triangles'");
    }

    bool TexCoord(const Tokens& t) {
        if (!BeforeFrames(t[0])) return false;
        if (t.size() != 3) return Fail("expected 'texcoord U V'");
        float u = 0;
        float v = 0;
        if (!ParseReal(t[1], u, message_) || !ParseReal(t[2], v, message_)) return false;
        model_.texCoords.push_back(u);
        model_.texCoords.push_back(v);
        return true;
    }

    bool Frame(const Tokens& t) {
        MzwFrameData frame;
        // Float versions take a bare 'frame'; quantised ones need exactly 9 words, e.g. 'frame
        // offset 0 0 0 scale 1 1 1'.
        if (MzwUsesFloatRecords(model_.version)) {
            if (t.size() != 1) return Fail("expected 'frame' alone: this version stores float records");
        } else {
            if (t.size() != 9 || t[1] != "offset" || t[5] != "scale") {
                return Fail("expected 'frame offset X Y Z scale X Y Z': this version stores quantised records");
            }
            for (int i = 0; i < 3; ++i) {
                if (!ParseReal(t[2 + i], frame.offset[i], message_)) return false;
                if (!ParseReal(t[6 + i], frame.scale[i], message_)) return false;
            }
        }
        model_.frames.push_back(std::move(frame));
        return true;
    }

    bool InFrame(std::string_view word) {
        if (!model_.frames.empty()) return true;
        return Fail(Quoted(word) + " before the first 'frame'");
    }

    // Records go into the most recently opened frame, and only under a float-record version.
    bool FloatRecord(const Tokens& t) {
        if (!InFrame(t[0])) return false;
        if (!MzwUsesFloatRecords(model_.version)) {
            return Fail("'v' record in a quantised model: use 'q QX QY QZ NORMAL COLOUR'");
        }
        if (t.size() != 6) return Fail("expected 'v X Y Z NORMAL COLOUR'");
        // Value-initialised, so every field starts at zero before parsing.
        MzwFloatRecord record{};
        if (!ParseReal(t[1], record.x, message_) || !ParseReal(t[2], record.y, message_) ||
            !ParseReal(t[3], record.z, message_) || !ParseByte(t[4], record.normalIndex, message_) ||
            !ParseByte(t[5], record.colourIndex, message_)) {
            return false;
        }
        model_.frames.back().records.push_back(record);
        return true;
    }

    bool QuantRecord(const Tokens& t) {
        // The mirror of FloatRecord: it is accepted only when the version does not use float
        // records.
        if (!InFrame(t[0])) return false;
        if (MzwUsesFloatRecords(model_.version)) {
            return Fail("'q' record in a float model: use 'v X Y Z NORMAL COLOUR'");
        }
        if (t.size() != 6) return Fail("expected 'q QX QY QZ NORMAL COLOUR'");
        MzwQuantRecord record{};
        if (!ParseByte(t[1], record.qx, message_) || !ParseByte(t[2], record.qy, message_) ||
            !ParseByte(t[3], record.qz, message_) || !ParseByte(t[4], record.normalIndex, message_) ||
            !ParseByte(t[5], record.colourIndex, message_)) {
            return false;
        }
        model_.frames.back().quantRecords.push_back(record);
        return true;
    }

    // A marker record: a record at the origin whose colour entry is the marker.
    bool Marker(const Tokens& t, uint32_t marker) {
        if (!InFrame(t[0])) return false;
        if (t.size() != 1) return Fail("expected " + Quoted(t[0]) + " alone");
        // A linear search finds the first table entry equal to the marker; that index must fit in
        // a byte, because records store it in 8 bits.
        size_t index = 0;
        while (index < model_.colours.size() && model_.colours[index] != marker) ++index;
        if (index == model_.colours.size()) {
            return Fail(Quoted(t[0]) + " needs a 'colour " + std::string(t[0]) + "' entry in the colour table");
        }
        if (index > 255) return Fail("the first 'colour " + std::string(t[0]) + "' entry is beyond index 255");
        const uint8_t colourIndex = static_cast<uint8_t>(index);
        MzwFrameData& frame = model_.frames.back();
        if (MzwUsesFloatRecords(model_.version)) {
            frame.records.push_back(MzwFloatRecord{0, 0, 0, 0, colourIndex});
        } else {
            frame.quantRecords.push_back(MzwQuantRecord{0, 0, 0, 0, colourIndex});
        }
        return true;
    }

    // Built up statement by statement and moved out only when Read succeeds.
    MzwModelData model_;
    bool haveVersion_ = false;
    // Holds the reason for the last failed statement; Read copies it into the caller's error.
    std::string message_;
};

std::string FormatNumber(double value) {
    char text[32];
    // %g drops trailing zeros, e.g. 1.5 prints as '1.5' and 2.0 as '2'.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<uint8_t> WriteMzwBytes(const MzwModelData& model) {
    const bool floatRecords = MzwUsesFloatRecords(model.version);
    // Mirrors the writes below: a 24-byte header (4 magic, 8 version, three 4-byte counts) and 4
    // bytes per colour and per texture value. Each frame then adds a 4-byte count with 14-byte
    // float records, or a count plus 24 bytes of offset and scale with 5-byte quantised records.
    size_t size = 24 + 4 * model.colours.size() + 4 * model.texCoords.size();
    for (const MzwFrameData& frame : model.frames) {
        // Only the record list that matches the version is sized and written; the other list is
        // ignored.
        size += floatRecords ? 4 + 14 * frame.records.size() : 28 + 5 * frame.quantRecords.size();
    }
    std::vector<uint8_t> out;
    out.reserve(size);

    Put32(out, kMzwMagic);
    PutDouble(out, model.version);
    PutCount(out, model.frames.size());
    PutCount(out, model.colours.size());
    // The header counts pairs, while the data below are written one float at a time.
    PutCount(out, model.texCoords.size() / 2);
    for (uint32_t colour : model.colours) Put32(out, colour);
    for (float value : model.texCoords) PutFloat(out, value);
    for (const MzwFrameData& frame : model.frames) {
        if (floatRecords) {
            PutCount(out, frame.records.size());
            for (const MzwFloatRecord& record : frame.records) {
                PutFloat(out, record.x);
                PutFloat(out, record.y);
                PutFloat(out, record.z);
                Put8(out, record.normalIndex);
                Put8(out, record.colourIndex);
            }
        } else {
            PutCount(out, frame.quantRecords.size());
            for (float value : frame.offset) PutFloat(out, value);
            for (float value : frame.scale) PutFloat(out, value);
            for (const MzwQuantRecord& record : frame.quantRecords) {
                Put8(out, record.qx);
                Put8(out, record.qy);
                Put8(out, record.qz);
                Put8(out, record.normalIndex);
                Put8(out, record.colourIndex);
            }
        }
    }
    return out;
}

// A fresh reader per call, so no state carries over between descriptions.
bool ParseMzwDescription(const std::string& text, MzwModelData& model, std::string& error) {
    DescriptionReader reader;
    return reader.Read(text, model, error);
}

// Checks run in order and report only the first problem: version range, paired texture
// coordinates, at least one frame, records in frame 0, no frame with more records than
// texture-coordinate pairs, and every colour index inside the table. Frames after the first may be
// empty.
bool CheckMzwModel(const MzwModelData& model, std::string& problem) {
    // Written as a negated range test, so a NaN version also fails.
    if (!(model.version >= 1.02 && model.version <= 2.0)) {
        problem = "version " + FormatNumber(model.version) + " is outside 1.02 to 2.0";
        return false;
    }
    if (model.texCoords.size() % 2 != 0) {
        problem = "the texture coordinates end with an unpaired value";
        return false;
    }
    if (model.frames.empty()) {
        problem = "the model has no frames";
        return false;
    }
    const bool floatRecords = MzwUsesFloatRecords(model.version);
    const size_t texCoordCount = model.texCoords.size() / 2;
    for (size_t f = 0; f < model.frames.size(); ++f) {
        const MzwFrameData& frame = model.frames[f];
        const size_t count = floatRecords ? frame.records.size() : frame.quantRecords.size();
        const std::string name = "frame " + std::to_string(f);
        if (f == 0 && count == 0) {
            problem = "frame 0 has no records";
            return false;
        }
        // A frame may not have more records than texture-coordinate pairs; e.g. 300 records
        // against 250 pairs fail.
        if (count > texCoordCount) {
            problem = name + " has " + std::to_string(count) + " records but there are only " +
                      std::to_string(texCoordCount) + " texture coordinates";
            return false;
        }
        for (size_t r = 0; r < count; ++r) {
            const uint8_t colourIndex = floatRecords ? frame.records[r].colourIndex : frame.quantRecords[r].colourIndex;
            // Marker records pass because their index comes from the table itself; a parsed index
            // such as 7 in a 7-entry table fails.
            if (colourIndex >= model.colours.size()) {
                problem = name + ", record " + std::to_string(r) + ": colour index " + std::to_string(colourIndex) +
                          " is beyond the " + std::to_string(model.colours.size()) + "-entry colour table";
                return false;
            }
        }
    }
    return true;
}
