// The debugging memory tracker: a registry of guarded heap blocks behind the global new and
// delete, the event log "memory.log" and the leak report "memleaks.log" written at exit.
// One tracker per process; the operations are free functions over its record.
#pragma once

#include <cstddef>
#include <cstdint>

// How a block was obtained or released; indexes the texts of the log lines and the report.
enum AllocationType : uint32_t {
    allocationUnknown,          // "Unknown"
    allocationNew,              // "new"
    allocationNewArray,         // "new[]"
    allocationMalloc,           // "malloc"
    allocationCalloc,           // "calloc"
    allocationRealloc,          // "realloc"
    allocationDelete,           // "delete"
    allocationDeleteArray,      // "delete[]"
    allocationFree,             // "free"
};

// One registered block: a leading guard, the reported area, a trailing guard.
struct AllocationUnit {
    uint32_t        actualSize;             // bytes of the whole block, both guards included
    uint32_t        reportedSize;           // bytes the requester asked for
    void *          actualAddress;          // start of the block and of its leading guard
    void *          reportedAddress;        // handed to the requester; the registry's key
    char            ownerFile[40];          // terminated
    char            ownerFunction[40];      // terminated
    int32_t         ownerLine;
    uint32_t        allocationType;         // an AllocationType
    bool            breakOnDealloc;         // shown in the report only
    bool            breakOnRealloc;         // shown in the report only
    AllocationUnit *next;                   // next unit of the bucket, or next spare record
    AllocationUnit *previous;               // previous unit of the bucket
};

const int       guardBytes = 4096;                  // each of the two guard areas
const int       guardWords = guardBytes / 4;
const int       bucketCount = 4096;                 // indexed by bits 4..15 of the reported address
const uint32_t  leadingGuardPattern = 0xBAADF00D;
const uint32_t  trailingGuardPattern = 0xDEADC0DE;
const uint32_t  untouchedPattern = 0xFEEDFACE;      // a new reported area, never written since
const uint32_t  releasedPattern = 0xDEADBEEF;

// The process-wide record. Every field has a constant initial value, so the record is valid
// before any static constructor runs: the first allocation of the process may come first.
struct MemoryTracker {
    AllocationUnit *unitBuckets[bucketCount] = {};  // heads of doubly linked chains
    uint32_t        liveUnits = 0;
    uint32_t        liveReportedBytes = 0;
    uint32_t        liveActualBytes = 0;
    AllocationUnit *spareUnits = nullptr;           // cleared records, linked through next
    AllocationUnit **unitBlocks = nullptr;          // heap blocks of records
    uint32_t        unitBlockCount = 0;
    const char *    currentOwnerFile = "??";        // the owner of the next operation
    int32_t         currentOwnerLine = 0;
    const char *    currentOwnerFunction = "??";
    bool            randomFill = true;              // FillUnit uses a fresh random pattern
    bool            checkAllOnRelease = true;       // every release ends with CheckAllUnits
    bool            logReleases = true;             // every release appends its line to memory.log
    bool            fillBlocks = true;              // the reported area is filled
    bool            clearLogOnFirstUse = true;      // memory.log is removed once
    bool            exiting = false;                // set at exit: releases rewrite the report
};

extern MemoryTracker memoryTracker;

// Registers a new block of reportedSize bytes aligned to alignment (a power of two), its area
// filled with untouchedPattern. Null when the heap is exhausted or the size cannot be recorded.
void *          TrackedAllocate( const char *ownerFile, int32_t ownerLine, const char *ownerFunction,
                                 uint32_t method, size_t reportedSize, size_t alignment );
// Releases a registered block, or logs the refusal and keeps everything as it is.
void            TrackedRelease( const char *ownerFile, int32_t ownerLine, const char *ownerFunction,
                                uint32_t method, void *reportedAddress );
// The same two, attributed to the current owner read under the tracker's lock (the global
// operators' way in).
void *          AllocateForCurrentOwner( uint32_t method, size_t reportedSize, size_t alignment );
void            ReleaseForCurrentOwner( uint32_t method, void *reportedAddress );
AllocationUnit *LookUpUnit( const void *reportedAddress );
// Fills the reported area from fromOffset (bytes) on, then rewrites both guards.
void            FillUnit( AllocationUnit *unit, uint32_t pattern, uint32_t fromOffset );
// True when all guard words hold their patterns; logs every damaged word.
bool            CheckGuards( const AllocationUnit *unit );
// Validates the whole registry; logs a summary when something is wrong.
void            CheckAllUnits();
// Bytes of the reported area that still hold untouchedPattern, a multiple of 4.
uint32_t        CountUntouchedBytes( const AllocationUnit *unit );

// Texts in static buffers of their own, valid until the next call of the same function.
const char *    DescribeOwner( const char *file, int32_t line, const char *function );
const char *    FileNameOnly( const char *path );
const char *    DescribeSize( uint32_t size );
const char *    GroupDigits( uint32_t value );

// printf-style; appends one line and CR LF to memory.log.
void            MemoryLogLine( const char *format, ... ) __attribute__( ( format( printf, 1, 2 ) ) );
// Six lines describing the unit, each beginning with prefix.
void            ReportUnit( const AllocationUnit *unit, const char *prefix );
// Writes memleaks.log anew.
void            WriteLeakReport();
void            ClearOwner();
// Removes memory.log the first time it is called.
void            ClearMemoryLog();

// Start-up during static initialisation; registers TrackerExit with atexit.
void            TrackerStart();
void            TrackerExit();
