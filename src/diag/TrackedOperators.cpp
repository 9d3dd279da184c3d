// The global allocation and deallocation operators, every standard form, routed through the
// memory tracker: each block that new hands out is registered, each delete is checked.
// Linked only into the programs that want it (the demo and the tracker's test program).
#include <cstddef>
#include <new>

#include "diag/MemoryTracker.h"

namespace {

// As a size_t it joins the explicit alignments, so plain and aligned forms share one path into the
// tracker.
const size_t defaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// The throwing forms: the new-handler gets its chances, then std::bad_alloc.
void *AllocateOrThrow( uint32_t method, size_t size, size_t alignment ) {
    // Each pass retries the whole allocation, since a handler that returns is expected to have
    // made memory available. One that returns without changing anything keeps this loop running.
    for ( ;; ) {
        void *block = AllocateForCurrentOwner( method, size, alignment );
        if ( block != nullptr ) {
            return block;
        }
        // Read again on every pass: a handler may install another or remove itself, and with none
        // left the next failure throws.
        const std::new_handler handler = std::get_new_handler();
        if ( handler == nullptr ) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// Goes through the throwing form so that a nothrow request also runs the new-handler before it
// gives up.
void *AllocateOrNull( uint32_t method, size_t size, size_t alignment ) noexcept {
    try {
        return AllocateOrThrow( method, size, alignment );
    } catch ( ... ) {
        // Catches everything, not just std::bad_alloc: a handler may throw its own type, and an
        // exception leaving a noexcept function would end the process.
        return nullptr;
    }
}

void Release( uint32_t method, void *block ) noexcept {
    // Deleting a null pointer is legal and must do nothing, so it never reaches the registry.
    if ( block != nullptr ) {
        ReleaseForCurrentOwner( method, block );
    }
}

}  // namespace

void *operator new( size_t size ) {
    return AllocateOrThrow( allocationNew, size, defaultAlignment );
}

void *operator new[]( size_t size ) {
    return AllocateOrThrow( allocationNewArray, size, defaultAlignment );
}

void *operator new( size_t size, const std::nothrow_t & ) noexcept {
    return AllocateOrNull( allocationNew, size, defaultAlignment );
}

void *operator new[]( size_t size, const std::nothrow_t & ) noexcept {
    return AllocateOrNull( allocationNewArray, size, defaultAlignment );
}

// Chosen by the compiler for types aligned beyond the default: with a default of 16, an alignas(
// 64 ) type arrives here with 64.
void *operator new( size_t size, std::align_val_t alignment ) {
    return AllocateOrThrow( allocationNew, size, static_cast<size_t>( alignment ) );
}

void *operator new[]( size_t size, std::align_val_t alignment ) {
    return AllocateOrThrow( allocationNewArray, size, static_cast<size_t>( alignment ) );
}

void *operator new( size_t size, std::align_val_t alignment, const std::nothrow_t & ) noexcept {
    return AllocateOrNull( allocationNew, size, static_cast<size_t>( alignment ) );
}

void *operator new[]( size_t size, std::align_val_t alignment, const std::nothrow_t & ) noexcept {
    return AllocateOrNull( allocationNewArray, size, static_cast<size_t>( alignment ) );
}

void operator delete( void *block ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block ) noexcept {
    Release( allocationDeleteArray, block );
}

// A delete expression doesn't pick this form; the language calls it when a constructor throws
// after a nothrow new.
void operator delete( void *block, const std::nothrow_t & ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block, const std::nothrow_t & ) noexcept {
    Release( allocationDeleteArray, block );
}

// The size is ignored, as is the alignment in the forms below: the registry finds the block by its
// address alone.
void operator delete( void *block, size_t ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block, size_t ) noexcept {
    Release( allocationDeleteArray, block );
}

void operator delete( void *block, std::align_val_t ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block, std::align_val_t ) noexcept {
    Release( allocationDeleteArray, block );
}

void operator delete( void *block, size_t, std::align_val_t ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block, size_t, std::align_val_t ) noexcept {
    Release( allocationDeleteArray, block );
}

void operator delete( void *block, std::align_val_t, const std::nothrow_t & ) noexcept {
    Release( allocationDelete, block );
}

void operator delete[]( void *block, std::align_val_t, const std::nothrow_t & ) noexcept {
    Release( allocationDeleteArray, block );
}
