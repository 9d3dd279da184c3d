// The blocks from malloc, or from posix_memalign beyond malloc's own alignment; free releases both.
#include "diag/TrackedBlock.h"

#include <cstdlib>

void *AllocateBlock( size_t alignment, size_t size ) {
    if ( alignment <= alignof( max_align_t ) ) {
        return malloc( size );
    }
    void *block = nullptr;
    return posix_memalign( &block, alignment, size ) == 0 ? block : nullptr;
}

void FreeBlock( void *block ) {
    free( block );
}
