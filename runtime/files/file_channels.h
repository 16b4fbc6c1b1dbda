// Numbered file channels: eight slots that programs open on a name for reading,
// writing or appending, then read, write, seek and close by number.
//
// Channel commands are strict. Apart from opening (which returns false with a
// code) and FileLengthByName, a failing command sets the last error (7: a
// channel number above 7; 3: anything else) and ends the program. While the
// end is already under way EndProgram returns: the command then gives 0 or an
// empty text and writes nothing.
//
// Binary values are little-endian in the file whatever the host.
#pragma once

#include <cstdint>

#include "runtime/files/file_source.h"
#include "runtime/values/string_value.h"

inline constexpr uint32_t kChannelCount = 8;
// The most bytes one line read consumes; a longer line comes in several reads.
inline constexpr int32_t kChannelLineMax = 1024;

struct ChannelTable {
    FileSource slots[kChannelCount];
};

// Opening and closing. mode > 0: read (a disk file, or a packed entry or
// MemoryFile, read from the channel's own copy); 0: write a new empty file;
// < 0: append. True when the channel is open afterwards.
bool ChannelOpen(uint32_t channel, TextView name, int32_t mode);
// Closing a closed channel does nothing but reset the last error.
void ChannelClose(uint32_t channel);
// The size of a disk file or of a MemoryFile (the size in its name), without a
// channel and without the data pack; 0 and code 3 when there is none.
int32_t FileLengthByName(TextView name);
// Closes all eight channels (at the program end).
void CloseAllChannels();

// Position. Write and append channels always report the end (their size is 0).
bool ChannelAtEnd(uint32_t channel);
int32_t ChannelPosition(uint32_t channel);
// origin 0: from the start, > 0: from the current position, < 0: from the
// end. Not clamped: a later read from outside the data ends the program.
void ChannelSeek(uint32_t channel, int32_t offset, int32_t origin);

// Reading. At the end of a memory channel a short read succeeds with zero
// bytes in the missing places; at the end of a disk file it ends the program.
double ChannelReadInt8(uint32_t channel);
double ChannelReadUInt8(uint32_t channel);
double ChannelReadInt16(uint32_t channel);
double ChannelReadUInt16(uint32_t channel);
double ChannelReadInt32(uint32_t channel);
double ChannelReadUInt32(uint32_t channel);  // the same bytes and result as ChannelReadInt32
double ChannelReadFloat32(uint32_t channel);
double ChannelReadFloat64(uint32_t channel);
// Exactly count bytes; count <= 0 gives an empty text without any check.
BasicString ChannelReadBytes(uint32_t channel, int32_t count);
// The line without its "\n" or "\r\n", cut at a zero byte. Reading at the end
// ends the program; a last line without a line end is read whole.
BasicString ChannelReadLine(uint32_t channel);
double ChannelReadLineNumber(uint32_t channel);    // the line as a number; 0 if it is none
int32_t ChannelReadLineInteger(uint32_t channel);  // the line as an integer; 0 if it is none

// Writing (disk channels only). Integer writes store the low 8, 16 or 32 bits
// of the value; signed and unsigned variants are the same operation. Writes
// leave the position and size alone.
void ChannelWriteInt8(uint32_t channel, int32_t value);
void ChannelWriteUInt8(uint32_t channel, int32_t value);
void ChannelWriteInt16(uint32_t channel, int32_t value);
void ChannelWriteUInt16(uint32_t channel, int32_t value);
void ChannelWriteInt32(uint32_t channel, int32_t value);
void ChannelWriteUInt32(uint32_t channel, int32_t value);
void ChannelWriteFloat32(uint32_t channel, double value);  // narrowed to a single
void ChannelWriteFloat64(uint32_t channel, double value);
// The text's bytes (its stored length), no terminator.
void ChannelWriteBytes(uint32_t channel, TextView text);
// The text's bytes, then "\r\n".
void ChannelWriteLine(uint32_t channel, TextView text);
