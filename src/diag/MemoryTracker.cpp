#include "diag/MemoryTracker.h"
#include "diag/TrackedBlock.h"

#include <cassert>
#include <cinttypes>    // PRIXPTR: addresses as upper-case hexadecimal digits
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>    // a recursive lock that is constant-initialised and never allocates

// An address field: two blanks and 16 upper-case hexadecimal digits, the 10-column field of a
// 32-bit address widened so that a 64-bit one fits.
#define ADDRESS_FIELD "  %016" PRIXPTR

namespace {

const char *const memoryLogName = "memory.log";
const char *const leakReportName = "memleaks.log";
// Thrown and caught as a plain pointer inside TrackedRelease, so refusing a release allocates no
// message text.
const char *const neverAllocated = "Request to deallocate RAM that was never allocated";
const char *const defaultOwner = "??";
const int ownerTextSize = 90;           // chars, terminator included
const int digitsTextSize = 30;
const int sizeTextSize = 40;
const int logLineSize = 1024;
const int recordsPerBlock = 256;        // records added to the store at a time

// Indexed by the allocation method number, so the order here must match the method constants.
const char *const allocationTypeTexts[] = {
    "Unknown", "new", "new[]", "malloc", "calloc", "realloc", "delete", "delete[]", "free",
};

const char *const reportRule =
    " ------------------------------------------------------------------------------------------------------------- \r\n";
const char *const reportTitle =
    "|                                Memory leak report for:  %02d/%02d/%04d %02d:%02d:%02d                                  |\r\n";
// The leak table, its address columns widened like ADDRESS_FIELD.
const char *const tableHeading1 =
    "       Addr           Size           Addr           Size                        BreakOn BreakOn              \r\n";
const char *const tableHeading2 =
    "     Reported       Reported        Actual         Actual     Unused    Method  Dealloc Realloc Allocated by \r\n";
const char *const tableRule =
    "------------------ ---------- ------------------ ---------- ---------- -------- ------- ------- "
    "--------------------------------------------------- \r\n";
const char *const tableRow =
    ADDRESS_FIELD " 0x%08X " ADDRESS_FIELD " 0x%08X 0x%08X %-8s    %c       %c    %s\r\n";

// One lock for the whole tracker. Recursive, because the operations call one another
// (a release validates, validation logs); it allocates nothing, so any thread may take it
// at any time, even during static initialisation. The initializer as glibc names it;
// src/diag/CMakeLists.txt gives that name to what the other C libraries have instead.
pthread_mutex_t trackerMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

// Holds the lock for a scope, so every early return in the operations below releases it.
class TrackerLock {
public:
                TrackerLock() { pthread_mutex_lock( &trackerMutex ); }
                ~TrackerLock() { pthread_mutex_unlock( &trackerMutex ); }
                TrackerLock( const TrackerLock & ) = delete;
    TrackerLock &operator=( const TrackerLock & ) = delete;
};

const char *TypeText( uint32_t type ) {
    assert( type < sizeof( allocationTypeTexts ) / sizeof( allocationTypeTexts[0] ) );
    return allocationTypeTexts[type];
}

uintptr_t AddressValue( const void *address ) {
    return reinterpret_cast<uintptr_t>( address );
}

// Drops the low four bits, which tell aligned blocks apart poorly, and keeps the next twelve.
// Address 0x12345670 gives 0x567, bucket 1383. The result is 0 to 4095, and addresses 64 KiB apart
// share a bucket.
unsigned BucketOf( const void *reportedAddress ) {
    return ( AddressValue( reportedAddress ) >> 4 ) & 0xFFF;
}

// Words of a block are read and written byte-wise: the trailing guard follows the reported
// area directly and need not be aligned.
uint32_t ReadWord( const void *at ) {
    uint32_t word;
    memcpy( &word, at, sizeof( word ) );
    return word;
}

void WriteWord( void *at, uint32_t word ) {
    memcpy( at, &word, sizeof( word ) );
}

uint8_t *LeadingGuard( const AllocationUnit *unit ) {
    return static_cast<uint8_t *>( unit->actualAddress );
}

// Counted back from the end of the block, so it holds whatever size the alignment gave the leading
// part.
uint8_t *TrailingGuard( const AllocationUnit *unit ) {
    return static_cast<uint8_t *>( unit->actualAddress ) + unit->actualSize - guardBytes;
}

// The pattern over the reported area from the offset on: whole words, then the tail bytes
// in little-endian order.
void WritePattern( AllocationUnit *unit, uint32_t pattern, uint32_t fromOffset ) {
    uint8_t *at = static_cast<uint8_t *>( unit->reportedAddress ) + fromOffset;
    // The offset must not exceed the reported size, or this unsigned difference wraps and the
    // loops run far past the block.
    const uint32_t count = unit->reportedSize - fromOffset;
    for ( uint32_t i = 0; i < count / 4; i++ ) {
        WriteWord( at, pattern );
        at += 4;
    }
    // With pattern 0xAABBCCDD and 6 bytes to fill, one whole word is written, then 0xDD and 0xCC.
    for ( uint32_t k = 0; k < count % 4; k++ ) {
        at[k] = static_cast<uint8_t>( pattern >> ( 8 * k ) );
    }
}

void WriteGuards( AllocationUnit *unit ) {
    uint8_t *leading = LeadingGuard( unit );
    uint8_t *trailing = TrailingGuard( unit );
    for ( int i = 0; i < guardWords; i++ ) {
        WriteWord( leading + 4 * i, leadingGuardPattern );
        WriteWord( trailing + 4 * i, trailingGuardPattern );
    }
}

// The record owns its copy of the text, cut at 39 characters. The terminator is set by hand
// because strncpy leaves it out when the text fills the space.
void CopyOwnerText( char ( &field )[40], const char *text ) {
    strncpy( field, text, sizeof( field ) - 1 );
    field[sizeof( field ) - 1] = '\0';
}

// A new block of cleared records, all of them put on the spare list.
bool AddUnitBlock() {
    // The tracker's own memory comes straight from the C library, so it gets no record and appears
    // in no count.
    AllocationUnit *records = static_cast<AllocationUnit *>( calloc( recordsPerBlock, sizeof( AllocationUnit ) ) );
    if ( records == nullptr ) {
        return false;
    }
    // Only this array of pointers may move when it grows. The records stay where they are, so the
    // links in the buckets and the spare list remain valid.
    AllocationUnit **blocks = static_cast<AllocationUnit **>(
        realloc( memoryTracker.unitBlocks, ( memoryTracker.unitBlockCount + 1 ) * sizeof( AllocationUnit * ) ) );
    // A failed realloc leaves the old array intact, so giving back the new records is enough to
    // restore the state before the call.
    if ( blocks == nullptr ) {
        free( records );
        return false;
    }
    memoryTracker.unitBlocks = blocks;
    memoryTracker.unitBlocks[memoryTracker.unitBlockCount++] = records;
    for ( int i = 0; i < recordsPerBlock; i++ ) {
        records[i].next = memoryTracker.spareUnits;
        memoryTracker.spareUnits = &records[i];
    }
    return true;
}

// Call only when no unit is live: the buckets are not cleared here, and a linked record would
// leave them pointing into freed memory. A later allocation simply starts a new store.
void GiveUpRecordStore() {
    if ( memoryTracker.unitBlocks == nullptr ) {
        return;
    }
    for ( uint32_t i = 0; i < memoryTracker.unitBlockCount; i++ ) {
        free( memoryTracker.unitBlocks[i] );
    }
    free( memoryTracker.unitBlocks );
    memoryTracker.unitBlocks = nullptr;
    memoryTracker.unitBlockCount = 0;
    memoryTracker.spareUnits = nullptr;
}

// Inserts at the head of the bucket, and overwrites the next link that the spare list used. The
// unit must therefore be off that list, with its reported address set, before this call.
void LinkUnit( AllocationUnit *unit ) {
    AllocationUnit *&head = memoryTracker.unitBuckets[BucketOf( unit->reportedAddress )];
    unit->previous = nullptr;
    unit->next = head;
    if ( head != nullptr ) {
        head->previous = unit;
    }
    head = unit;
}

void UnlinkUnit( AllocationUnit *unit ) {
    AllocationUnit *&head = memoryTracker.unitBuckets[BucketOf( unit->reportedAddress )];
    // The head is tested first because its previous link may be stale: the new head keeps pointing
    // at the removed record. That link is never followed while the unit is the head, and LinkUnit
    // overwrites it when another unit goes in front.
    if ( head == unit ) {
        head = unit->next;
        return;
    }
    if ( unit->previous != nullptr ) {
        unit->previous->next = unit->next;
    }
    if ( unit->next != nullptr ) {
        unit->next->previous = unit->previous;
    }
}

}  // namespace

MemoryTracker memoryTracker;

// The record must be constant-initialised: the first allocation may precede every constructor.
static_assert( ( MemoryTracker(), true ), "the tracker's record needs constant initial values" );

void *TrackedAllocate( const char *ownerFile, int32_t ownerLine, const char *ownerFunction,
                       uint32_t method, size_t reportedSize, size_t alignment ) {
    TrackerLock lock;
    // The leading guard ends where the reported area starts, so both are aligned alike.
    const size_t leadingBytes = alignment > static_cast<size_t>( guardBytes ) ? alignment : guardBytes;
    if ( leadingBytes + guardBytes > UINT32_MAX || reportedSize > UINT32_MAX - leadingBytes - guardBytes ) {
        ClearOwner();
        return nullptr;
    }
    if ( memoryTracker.spareUnits == nullptr && !AddUnitBlock() ) {
        ClearOwner();
        return nullptr;
    }
    const size_t actualSize = leadingBytes + reportedSize + guardBytes;
    void *block = AllocateBlock( alignment, actualSize );
    if ( block == nullptr ) {
        ClearOwner();
        return nullptr;
    }

    AllocationUnit *unit = memoryTracker.spareUnits;
    memoryTracker.spareUnits = unit->next;
    unit->actualSize = static_cast<uint32_t>( actualSize );
    unit->reportedSize = static_cast<uint32_t>( reportedSize );
    unit->actualAddress = block;
    unit->reportedAddress = static_cast<uint8_t *>( block ) + leadingBytes;
    CopyOwnerText( unit->ownerFile, ownerFile );
    CopyOwnerText( unit->ownerFunction, ownerFunction );
    unit->ownerLine = ownerLine;
    unit->allocationType = method;
    unit->breakOnDealloc = false;
    unit->breakOnRealloc = false;
    LinkUnit( unit );

    memoryTracker.liveUnits++;
    memoryTracker.liveReportedBytes += unit->reportedSize;
    memoryTracker.liveActualBytes += unit->actualSize;

    if ( memoryTracker.fillBlocks ) {
        WritePattern( unit, untouchedPattern, 0 );
    }
    WriteGuards( unit );
    // An owner is set for one operation.
    ClearOwner();
    return unit->reportedAddress;
}

void TrackedRelease( const char *ownerFile, int32_t ownerLine, const char *ownerFunction,
                     uint32_t method, void *reportedAddress ) {
    TrackerLock lock;
    if ( memoryTracker.logReleases ) {
        MemoryLogLine( "%-40s %8s(" ADDRESS_FIELD ")", DescribeOwner( ownerFile, ownerLine, ownerFunction ),
                       TypeText( method ), AddressValue( reportedAddress ) );
    }
    try {
        AllocationUnit *unit = LookUpUnit( reportedAddress );
        if ( unit == nullptr ) {
            throw neverAllocated;
        }
        FillUnit( unit, releasedPattern, 0 );
        FreeBlock( unit->actualAddress );
        UnlinkUnit( unit );

        memoryTracker.liveReportedBytes -= unit->reportedSize;
        memoryTracker.liveActualBytes -= unit->actualSize;
        memoryTracker.liveUnits--;

        memset( unit, 0, sizeof( *unit ) );
        unit->next = memoryTracker.spareUnits;
        memoryTracker.spareUnits = unit;

        ClearOwner();
        if ( memoryTracker.checkAllOnRelease ) {
            CheckAllUnits();
        }
        if ( memoryTracker.exiting ) {
            WriteLeakReport();
        }
    } catch ( const char *refusal ) {
        MemoryLogLine( "%s", refusal );
        ClearOwner();
    }
}

// The lock is held from reading the current owner until the nested call has used and cleared it,
// so no other tracker operation can reset it in between.
void *AllocateForCurrentOwner( uint32_t method, size_t reportedSize, size_t alignment ) {
    TrackerLock lock;
    return TrackedAllocate( memoryTracker.currentOwnerFile, memoryTracker.currentOwnerLine,
                            memoryTracker.currentOwnerFunction, method, reportedSize, alignment );
}

void ReleaseForCurrentOwner( uint32_t method, void *reportedAddress ) {
    TrackerLock lock;
    TrackedRelease( memoryTracker.currentOwnerFile, memoryTracker.currentOwnerLine,
                    memoryTracker.currentOwnerFunction, method, reportedAddress );
}

// Matches only the exact start of the reported area; a pointer into the middle of a block finds
// nothing.
AllocationUnit *LookUpUnit( const void *reportedAddress ) {
    TrackerLock lock;
    for ( AllocationUnit *unit = memoryTracker.unitBuckets[BucketOf( reportedAddress )]; unit != nullptr; unit = unit->next ) {
        if ( unit->reportedAddress == reportedAddress ) {
            return unit;
        }
    }
    return nullptr;
}

// Rewrites both guards even when filling is switched off. With random filling on, the caller's
// pattern is ignored.
void FillUnit( AllocationUnit *unit, uint32_t pattern, uint32_t fromOffset ) {
    assert( fromOffset <= unit->reportedSize );
    TrackerLock lock;
    if ( memoryTracker.randomFill ) {
        // One byte from each of four calls, evaluated in this order.
        const uint32_t first = rand() & 0xFF;
        const uint32_t second = rand() & 0xFF;
        const uint32_t third = rand() & 0xFF;
        const uint32_t fourth = rand() & 0xFF;
        // Results 0x11, 0x22, 0x33 and 0x44, in call order, make 0x22113344.
        pattern = ( second << 24 ) | ( first << 16 ) | ( third << 8 ) | fourth;
    }
    if ( memoryTracker.fillBlocks ) {
        WritePattern( unit, pattern, fromOffset );
    }
    WriteGuards( unit );
}

// Logs every damaged guard word separately, so one badly overwritten unit can be reported several
// times in a single check.
bool CheckGuards( const AllocationUnit *unit ) {
    TrackerLock lock;
    const uint8_t *leading = LeadingGuard( unit );
    const uint8_t *trailing = TrailingGuard( unit );
    bool intact = true;
    for ( int i = 0; i < guardWords; i++ ) {
        if ( ReadWord( leading + 4 * i ) != leadingGuardPattern ) {
            MemoryLogLine( "A memory allocation unit was corrupt because of an underrun:" );
            ReportUnit( unit, "  " );
            intact = false;
        }
        if ( ReadWord( trailing + 4 * i ) != trailingGuardPattern ) {
            MemoryLogLine( "A memory allocation unit was corrupt because of an overrun:" );
            ReportUnit( unit, "  " );
            intact = false;
        }
    }
    return intact;
}

void CheckAllUnits() {
    TrackerLock lock;
    uint32_t walked = 0;
    int problems = 0;
    for ( int bucket = 0; bucket < bucketCount; bucket++ ) {
        for ( const AllocationUnit *unit = memoryTracker.unitBuckets[bucket]; unit != nullptr; unit = unit->next ) {
            walked++;
            // A unit counts as one problem however many of its guard words are damaged.
            if ( !CheckGuards( unit ) ) {
                problems++;
            }
        }
    }
    // Every live unit hangs in exactly one bucket, so a different count means that links or
    // counters were overwritten. This adds one to the problem total.
    if ( walked != memoryTracker.liveUnits ) {
        MemoryLogLine( "Memory tracking hash table corrupt!" );
        problems++;
    }
    if ( problems > 0 ) {
        MemoryLogLine( "While validting all allocation units, %d allocation unit(s) were found to have problems", problems );
    }
}

uint32_t CountUntouchedBytes( const AllocationUnit *unit ) {
    if ( unit->reportedSize == 0 ) {
        return 0;
    }
    const uint8_t *at = static_cast<const uint8_t *>( unit->reportedAddress );
    // Rounded up, so 5 bytes are read as two words. The last read may extend up to 3 bytes into
    // the trailing guard, which still lies inside the block.
    const uint32_t words = ( unit->reportedSize + 3 ) / 4;
    uint32_t untouched = 0;
    for ( uint32_t i = 0; i < words; i++ ) {
        if ( ReadWord( at + 4 * i ) == untouchedPattern ) {
            untouched += 4;
        }
    }
    return untouched;
}

const char *DescribeOwner( const char *file, int32_t line, const char *function ) {
    static char ownerText[ownerTextSize];
    memset( ownerText, 0, sizeof( ownerText ) );
    snprintf( ownerText, sizeof( ownerText ), "%s(%05d)::%s", FileNameOnly( file ), line, function );
    return ownerText;
}

// A slash is looked for only when the path has no backslash. The result points into the given path
// and lives as long as it does.
const char *FileNameOnly( const char *path ) {
    const char *separator = strrchr( path, '\\' );
    if ( separator == nullptr ) {
        separator = strrchr( path, '/' );
    }
    return separator != nullptr ? separator + 1 : path;
}

// Both limits are exclusive: 1024 is shown in bytes and 1048576 as 1024.00K. The result is a
// static buffer, separate from the one GroupDigits returns, so the nested call is not overwritten
// while it is read.
const char *DescribeSize( uint32_t size ) {
    static char sizeText[sizeTextSize];
    if ( size > 1048576 ) {
        snprintf( sizeText, sizeof( sizeText ), "%10s (%7.2fM)", GroupDigits( size ), size / 1048576.0 );
    } else if ( size > 1024 ) {
        snprintf( sizeText, sizeof( sizeText ), "%10s (%7.2fK)", GroupDigits( size ), size / 1024.0 );
    } else {
        snprintf( sizeText, sizeof( sizeText ), "%10s bytes     ", GroupDigits( size ) );
    }
    return sizeText;
}

const char *GroupDigits( uint32_t value ) {
    static char digits[digitsTextSize];
    memset( digits, 0, sizeof( digits ) );
    snprintf( digits, sizeof( digits ), "%u", value );
    // Each round adds one comma, counting from the right. For 1234567 the first gives 1234,567,
    // the second 1,234,567, and the third finds 9 characters, not more than 11, and stops. Three
    // rounds suffice for the ten digits of the largest 32-bit value.
    for ( size_t k = 1; k <= 3; k++ ) {
        const size_t length = strlen( digits );
        const size_t group = 4 * k - 1;     // the digits and commas right of the new comma
        if ( length > group ) {
            // Moves one character more than the group, so the terminator shifts along with the
            // digits.
            memmove( digits + length - group + 1, digits + length - group, group + 1 );
            digits[length - group] = ',';
        }
    }
    return digits;
}

// Opens and closes the log for each line, so lines already written are handed to the system even
// if the program crashes later. A line is cut at 1023 characters, and dropped silently when the
// file cannot be opened.
void MemoryLogLine( const char *format, ... ) {
    TrackerLock lock;
    static char line[logLineSize];
    va_list args;
    va_start( args, format );
    vsnprintf( line, sizeof( line ), format, args );
    va_end( args );
    // Removes an earlier run's log before the first line, even when that line is logged before
    // TrackerStart runs.
    if ( memoryTracker.clearLogOnFirstUse ) {
        ClearMemoryLog();
    }
    FILE *file = fopen( memoryLogName, "ab" );
    if ( file == nullptr ) {
        return;
    }
    fprintf( file, "%s\r\n", line );
    fclose( file );
}

// Each line is logged by its own call with at most one DescribeSize text, since a second would
// overwrite the first in the shared buffer.
void ReportUnit( const AllocationUnit *unit, const char *prefix ) {
    TrackerLock lock;
    MemoryLogLine( "%sAddress (reported): " ADDRESS_FIELD, prefix, AddressValue( unit->reportedAddress ) );
    MemoryLogLine( "%sAddress (actual)  : " ADDRESS_FIELD, prefix, AddressValue( unit->actualAddress ) );
    MemoryLogLine( "%sSize (reported)   : 0x%08X (%s)", prefix, unit->reportedSize, DescribeSize( unit->reportedSize ) );
    MemoryLogLine( "%sSize (actual)     : 0x%08X (%s)", prefix, unit->actualSize, DescribeSize( unit->actualSize ) );
    MemoryLogLine( "%sOwner             : %s(%d)::%s", prefix, unit->ownerFile, unit->ownerLine, unit->ownerFunction );
    MemoryLogLine( "%sAllocation type   : %s", prefix, TypeText( unit->allocationType ) );
}

void WriteLeakReport() {
    TrackerLock lock;
    // Truncates the file, so after several reports in one exit only the latest remains.
    FILE *file = fopen( leakReportName, "w+b" );
    if ( file == nullptr ) {
        return;
    }
    const time_t now = time( nullptr );
    const tm *local = localtime( &now );
    fputs( reportRule, file );
    fprintf( file, reportTitle, local->tm_mon + 1, local->tm_mday, local->tm_year + 1900,
             local->tm_hour, local->tm_min, local->tm_sec );
    fputs( reportRule, file );
    fputs( "\r\n\r\n", file );
    if ( memoryTracker.liveUnits != 0 ) {
        fprintf( file, "%u memory leak%s found:\r\n", memoryTracker.liveUnits, memoryTracker.liveUnits == 1 ? "" : "s" );
    } else {
        // With nothing live, no bucket refers to a record, so the store can go and does not itself
        // remain as a leak.
        fputs( "No memory leaks\r\n", file );
        GiveUpRecordStore();
    }
    fputs( "\r\n", file );

    if ( memoryTracker.liveUnits != 0 ) {
        fputs( tableHeading1, file );
        fputs( tableHeading2, file );
        fputs( tableRule, file );
        for ( int bucket = 0; bucket < bucketCount; bucket++ ) {
            for ( const AllocationUnit *unit = memoryTracker.unitBuckets[bucket]; unit != nullptr; unit = unit->next ) {
                fprintf( file, tableRow, AddressValue( unit->reportedAddress ), unit->reportedSize,
                         AddressValue( unit->actualAddress ), unit->actualSize, CountUntouchedBytes( unit ),
                         TypeText( unit->allocationType ), unit->breakOnDealloc ? 'Y' : 'N',
                         unit->breakOnRealloc ? 'Y' : 'N',
                         DescribeOwner( unit->ownerFile, unit->ownerLine, unit->ownerFunction ) );
            }
        }
    }
    fclose( file );
}

// Resets to placeholder texts and not to null, because the owner's strings are copied and printed
// without a null test.
void ClearOwner() {
    TrackerLock lock;
    memoryTracker.currentOwnerFile = defaultOwner;
    memoryTracker.currentOwnerLine = 0;
    memoryTracker.currentOwnerFunction = defaultOwner;
}

// Works once: after the flag drops, later calls do nothing, so TrackerStart keeps lines that were
// logged during static initialisation.
void ClearMemoryLog() {
    TrackerLock lock;
    if ( memoryTracker.clearLogOnFirstUse ) {
        remove( memoryLogName );
        memoryTracker.clearLogOnFirstUse = false;
    }
}

void TrackerStart() {
    ClearMemoryLog();
    atexit( TrackerExit );
}

// Destructors of objects constructed before TrackerStart run after this handler. The flag makes
// their releases rewrite the report, so blocks they free drop out of it.
void TrackerExit() {
    TrackerLock lock;
    memoryTracker.exiting = true;
    WriteLeakReport();
}
