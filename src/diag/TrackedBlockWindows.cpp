// The blocks from Windows' C run-time aligned heap, which has its own release.
#include "diag/TrackedBlock.h"

#include <malloc.h>  // _aligned_malloc, _aligned_free

void *AllocateBlock( size_t alignment, size_t size ) {
    return _aligned_malloc( size, alignment > alignof( max_align_t ) ? alignment : alignof( max_align_t ) );
}

void FreeBlock( void *block ) {
    _aligned_free( block );
}
