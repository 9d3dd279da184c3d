// The memory tracker's blocks from the C heap, at any alignment the C++ operators ask for.
#pragma once

#include <cstddef>

// A block of size bytes at a multiple of alignment (a power of two), or null.
void *  AllocateBlock( size_t alignment, size_t size );
// Releases a block of AllocateBlock; null is allowed.
void    FreeBlock( void *block );
