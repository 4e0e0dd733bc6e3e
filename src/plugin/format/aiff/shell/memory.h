// Memory that outlives one call is always the host's: buffers through the
// buffer services, the header record through the handle services or, when
// the host offers none, through handles of our own.
#ifndef AIFF_SHELL_MEMORY_H
#define AIFF_SHELL_MEMORY_H

#include <stdint.h>

#include "globals.h"

// True when the table is present, of version 2, with at least 8 entries and
// entries 0, 1, 2, 3, 4, 6 and 7 all non-null.
bool isBufferSuiteAcceptable(const BufferSuite* table);

// Stores 0 at idOut first; -108 when the table is not acceptable, otherwise
// the host's result of allocating `size` bytes.
int16_t allocBuffer(const BufferSuite* table, intptr_t size, BufferId* idOut);

// The buffer's address, or null when the table is unacceptable or the host
// fails. flag 1: a row buffer kept across calls; 0: a tile buffer of one call.
uint8_t* lockBuffer(const BufferSuite* table, BufferId id, int32_t flag);

// Gives the buffer back; does nothing when the table is unacceptable.
void freeBuffer(const BufferSuite* table, BufferId id);

// Frees a held buffer (id not 0) and clears both of its fields.
void releaseHostBuffer(const BufferSuite* table, HostBuffer* buffer);

// Releases the row buffers of the state record, in a fixed order: pixel
// rows, plane rows, packed rows, hold-and-modify row, per-line palette.
void releaseRowBuffers(PluginGlobals* globals);

// A handle of `size` bytes from the host's table, or one of our own when the
// table or its entry is missing. Null on failure.
HostHandle newHandle(const HandleSuite* table, int32_t size);
void disposeHandle(const HandleSuite* table, HostHandle handle);

// Our own handles: a 12-byte master block (data address, then "OTOF") and a
// zero-filled data block, both global memory locked until disposal.
HostHandle newOwnHandle(int32_t size);
void disposeOwnHandle(HostHandle handle);

#endif  // AIFF_SHELL_MEMORY_H
