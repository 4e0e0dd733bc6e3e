// The read-ahead under the file primitives: one block read from the
// operating system serves many small reads, and a move to a place inside
// the block moves no file pointer.
//
// A file has a read-ahead only while bytes read from the system are still
// unread by the plug-in; then the system's file pointer is ahead of the
// position the primitives report. endReadAhead() puts the pointer back and
// forgets the block; the entry point calls it at the end of every call, so
// between calls the host finds its file exactly where the primitives left
// it. Writes and moves outside the block do the same first.
//
// Blocks sit in a small fixed pool in the library's own static storage,
// each claimed by one file at a time (threads reading different files at
// once each get their own). A file that finds the pool taken, a file that
// cannot be positioned (a pipe) and a read of more than kReadAheadLargest
// bytes go to the system directly (after what the block still holds), as
// without a read-ahead: copying large reads through the block costs more
// than the system call it saves.
#ifndef AIFF_SHELL_READ_AHEAD_H
#define AIFF_SHELL_READ_AHEAD_H

#include <stdint.h>

enum {
  kReadAheadBytes = 32 * 1024,     // one block read from the system
  kReadAheadFirstBytes = 4 * 1024, // a slot's first block (see read_ahead.cpp)
  kReadAheadSlots = 16,            // files read at once with a read-ahead
  kReadAheadLargest = 4 * 1024     // larger reads go to the system past the block
};

// Moves up to `count` bytes of the file from its current position into
// `buffer`: the bytes moved, fewer only when the file ended or the system
// failed (the bytes that came are kept, and the position is after them).
uint32_t readAheadRead(int32_t fileRef, void* buffer, uint32_t count);

// A move to a place inside the block: true when done, with no system call.
// False when the place is outside (nothing changed; the caller syncs and
// asks the system).
bool readAheadSeek(int32_t fileRef, int16_t origin, int32_t offset);

// The position the primitives report, when the file has a read-ahead.
bool readAheadPosition(int32_t fileRef, uint32_t* position);

// Puts the system's file pointer back to the reported position and
// forgets the block. Nothing happens for a file without a read-ahead.
void endReadAhead(int32_t fileRef);

#endif  // AIFF_SHELL_READ_AHEAD_H
