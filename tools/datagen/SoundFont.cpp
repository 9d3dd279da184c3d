#include "SoundFont.h"

#include <cstring>
#include <fstream>

namespace {

// Generator types of the zones, as the file numbers them.
const uint16_t genStartOffset = 0;
const uint16_t genEndOffset = 1;
const uint16_t genLoopStartOffset = 2;
const uint16_t genLoopEndOffset = 3;
const uint16_t genStartCoarseOffset = 4;            // in 32768 frames
const uint16_t genEndCoarseOffset = 12;
const uint16_t genInstrument = 41;
const uint16_t genKeyRange = 43;
const uint16_t genVelocityRange = 44;
const uint16_t genLoopStartCoarseOffset = 45;
const uint16_t genLoopEndCoarseOffset = 50;
const uint16_t genCoarseTune = 51;                  // semitones
const uint16_t genFineTune = 52;                    // cents
const uint16_t genSampleId = 53;
const uint16_t genSampleModes = 54;                 // 1 or 3: looped
const uint16_t genRootKey = 58;                     // overrides the sample's own key

// The record sizes of the tables in the 'pdta' list.
const size_t presetHeaderSize = 38;
const size_t bagSize = 4;
const size_t generatorSize = 4;
const size_t instrumentHeaderSize = 22;
const size_t sampleHeaderSize = 46;

uint16_t Read16( const std::string &bytes, size_t at ) {
    return static_cast<uint16_t>( static_cast<uint8_t>( bytes[at] ) | ( static_cast<uint8_t>( bytes[at + 1] ) << 8 ) );
}

uint32_t Read32( const std::string &bytes, size_t at ) {
    return Read16( bytes, at ) | ( static_cast<uint32_t>( Read16( bytes, at + 2 ) ) << 16 );
}

// A name field of the tables: up to 20 characters, padded with zeros.
std::string Name( const std::string &bytes, size_t at ) {
    const std::string field = bytes.substr( at, 20 );
    return field.substr( 0, field.find( '\0' ) );
}

// The zones of each of count headers whose first bags the given function reads; the last header
// of a table only closes the one before it.
template <typename FirstBag>
std::vector<std::vector<SoundFont::Zone>> ReadZones( size_t count, FirstBag firstBag, const std::string &bags,
                                                     const std::string &generators ) {
    std::vector<std::vector<SoundFont::Zone>> zones( count > 0 ? count - 1 : 0 );
    for ( size_t header = 0; header + 1 < count; header++ ) {
        for ( size_t bag = firstBag( header ); bag < firstBag( header + 1 ) && ( bag + 1 ) * bagSize < bags.size(); bag++ ) {
            SoundFont::Zone zone;
            const size_t first = Read16( bags, bag * bagSize );
            const size_t last = Read16( bags, ( bag + 1 ) * bagSize );
            for ( size_t g = first; g < last && ( g + 1 ) * generatorSize <= generators.size(); g++ ) {
                zone.generators.push_back(
                    { Read16( generators, g * generatorSize ), static_cast<int16_t>( Read16( generators, g * generatorSize + 2 ) ) } );
            }
            zones[header].push_back( zone );
        }
    }
    return zones;
}

// The zone's generator of the type, or null when it has none.
const SoundFont::Generator *FindGenerator( const SoundFont::Zone &zone, uint16_t type ) {
    for ( const SoundFont::Generator &generator : zone.generators ) {
        if ( generator.type == type ) {
            return &generator;
        }
    }
    return nullptr;
}

bool Has( const SoundFont::Zone &zone, uint16_t type ) { return FindGenerator( zone, type ) != nullptr; }

int Amount( const SoundFont::Zone &zone, uint16_t type, int otherwise ) {
    const SoundFont::Generator *generator = FindGenerator( zone, type );
    return generator != nullptr ? generator->amount : otherwise;
}

// Whether the zone's key and velocity ranges (low byte the lowest, high byte the highest) hold them.
bool Plays( const SoundFont::Zone &zone, int key, int velocity ) {
    const int keys = static_cast<uint16_t>( Amount( zone, genKeyRange, 0x7F00 ) );
    const int velocities = static_cast<uint16_t>( Amount( zone, genVelocityRange, 0x7F00 ) );
    return key >= ( keys & 0xFF ) && key <= ( keys >> 8 ) && velocity >= ( velocities & 0xFF ) && velocity <= ( velocities >> 8 );
}

// A zone's generator, or the global zone's where the zone has none.
int Value( const SoundFont::Zone &zone, const SoundFont::Zone *global, uint16_t type, int otherwise ) {
    return Amount( zone, type, global != nullptr ? Amount( *global, type, otherwise ) : otherwise );
}

}  // namespace

bool SoundFont::Open( const std::string &fontPath, std::string &error ) {
    std::ifstream in( fontPath, std::ios::binary );
    char riff[12];
    if ( !in.read( riff, sizeof( riff ) ) ) {
        error = "cannot read the file";
        return false;
    }
    if ( std::memcmp( riff, "RIFF", 4 ) != 0 || std::memcmp( riff + 8, "sfbk", 4 ) != 0 ) {
        error = "not a SoundFont 2 file (no RIFF 'sfbk' header)";
        return false;
    }
    std::string tables[5];                  // phdr pbag pgen inst ibag; igen and shdr below
    std::string instrumentGenerators;
    std::string sampleTable;
    const char *names[] = { "phdr", "pbag", "pgen", "inst", "ibag" };
    char header[12];
    while ( in.read( header, 12 ) ) {
        const std::string list( header, 8 );
        const uint32_t size = Read32( list, 4 );
        const uint64_t next = static_cast<uint64_t>( in.tellg() ) - 4 + size + ( size & 1 );
        if ( std::memcmp( header, "LIST", 4 ) == 0 ) {
            uint64_t at = static_cast<uint64_t>( in.tellg() );
            while ( at + 8 <= next ) {
                char sub[8];
                in.seekg( static_cast<std::streamoff>( at ) );
                if ( !in.read( sub, 8 ) ) {
                    break;
                }
                const uint32_t subSize = Read32( std::string( sub, 8 ), 4 );
                const std::string id( sub, 4 );
                if ( std::memcmp( header + 8, "sdta", 4 ) == 0 && id == "smpl" ) {
                    sampleChunkAt = at + 8;
                    sampleFrames = subSize / 2;
                } else if ( std::memcmp( header + 8, "pdta", 4 ) == 0 ) {
                    std::string content( subSize, '\0' );
                    in.read( &content[0], subSize );
                    for ( int t = 0; t < 5; t++ ) {
                        if ( id == names[t] ) tables[t] = content;
                    }
                    if ( id == "igen" ) instrumentGenerators = content;
                    if ( id == "shdr" ) sampleTable = content;
                }
                at += 8 + subSize + ( subSize & 1 );
            }
        }
        in.clear();
        in.seekg( static_cast<std::streamoff>( next ) );
    }
    if ( sampleFrames == 0 || tables[0].empty() || tables[3].empty() || sampleTable.empty() ) {
        error = "no sample data or no preset, instrument or sample table";
        return false;
    }
    path = fontPath;
    const std::string &presetTable = tables[0];
    const std::string &instrumentTable = tables[3];
    const size_t presetCount = presetTable.size() / presetHeaderSize;
    const auto presetZones = ReadZones( presetCount, [&]( size_t p ) { return Read16( presetTable, p * presetHeaderSize + 24 ); },
                                        tables[1], tables[2] );
    for ( size_t p = 0; p + 1 < presetCount; p++ ) {
        presets.push_back( { Name( presetTable, p * presetHeaderSize ), Read16( presetTable, p * presetHeaderSize + 22 ),
                             Read16( presetTable, p * presetHeaderSize + 20 ), presetZones[p] } );
    }
    const size_t instrumentCount = instrumentTable.size() / instrumentHeaderSize;
    const auto instrumentZones = ReadZones(
        instrumentCount, [&]( size_t i ) { return Read16( instrumentTable, i * instrumentHeaderSize + 20 ); }, tables[4], instrumentGenerators );
    for ( size_t i = 0; i + 1 < instrumentCount; i++ ) {
        instruments.push_back( { Name( instrumentTable, i * instrumentHeaderSize ), instrumentZones[i] } );
    }
    for ( size_t s = 0; ( s + 1 ) * sampleHeaderSize <= sampleTable.size(); s++ ) {
        const size_t at = s * sampleHeaderSize;
        headers.push_back( { Name( sampleTable, at ), Read32( sampleTable, at + 20 ), Read32( sampleTable, at + 24 ),
                             Read32( sampleTable, at + 28 ), Read32( sampleTable, at + 32 ), Read32( sampleTable, at + 36 ),
                             static_cast<uint8_t>( sampleTable[at + 40] ), static_cast<int8_t>( sampleTable[at + 41] ) } );
    }
    return true;
}

bool SoundFont::Find( int bank, int number, int key, int velocity, SoundFontSample &sample, std::string &error ) const {
    const std::string which = "preset " + std::to_string( bank ) + ":" + std::to_string( number ) + " key " + std::to_string( key );
    for ( const Preset &preset : presets ) {
        if ( preset.bank != bank || preset.number != number ) {
            continue;
        }
        const Zone *presetGlobal = !preset.zones.empty() && !Has( preset.zones[0], genInstrument ) ? &preset.zones[0] : nullptr;
        for ( const Zone &presetZone : preset.zones ) {
            const int instrumentIndex = Amount( presetZone, genInstrument, -1 );
            if ( instrumentIndex < 0 || instrumentIndex >= static_cast<int>( instruments.size() ) || !Plays( presetZone, key, velocity ) ) {
                continue;
            }
            const std::vector<Zone> &zones = instruments[instrumentIndex].zones;
            const Zone *global = !zones.empty() && !Has( zones[0], genSampleId ) ? &zones[0] : nullptr;
            for ( const Zone &zone : zones ) {
                const int sampleIndex = Amount( zone, genSampleId, -1 );
                if ( sampleIndex < 0 || sampleIndex >= static_cast<int>( headers.size() ) || !Plays( zone, key, velocity ) ) {
                    continue;
                }
                const SampleHeader &header = headers[sampleIndex];
                auto offset = [&]( uint16_t fine, uint16_t coarse ) {
                    return Value( zone, global, fine, 0 ) + 32768 * Value( zone, global, coarse, 0 );
                };
                const int64_t start = static_cast<int64_t>( header.start ) + offset( genStartOffset, genStartCoarseOffset );
                const int64_t end = static_cast<int64_t>( header.end ) + offset( genEndOffset, genEndCoarseOffset );
                const int64_t loopStart = static_cast<int64_t>( header.loopStart ) + offset( genLoopStartOffset, genLoopStartCoarseOffset );
                const int64_t loopEnd = static_cast<int64_t>( header.loopEnd ) + offset( genLoopEndOffset, genLoopEndCoarseOffset );
                if ( start < 0 || end <= start || end > static_cast<int64_t>( sampleFrames ) ) {
                    error = which + ": sample " + header.name + " lies outside the sample data";
                    return false;
                }
                sample.name = header.name;
                sample.rate = static_cast<int>( header.rate );
                const int mode = Value( zone, global, genSampleModes, 0 );
                sample.looped = ( mode == 1 || mode == 3 ) && loopStart >= start && loopEnd > loopStart && loopEnd <= end;
                sample.loopStart = sample.looped ? static_cast<int>( loopStart - start ) : 0;
                sample.loopEnd = sample.looped ? static_cast<int>( loopEnd - start ) : 0;
                const int root = Value( zone, global, genRootKey, -1 );
                const int originalKey = header.originalKey <= 127 ? header.originalKey : 60;
                // The preset's tuning adds to the instrument's; both raise the pitch, so they lower the key
                // the frames sound at.
                const double cents = 100.0 * ( Value( zone, global, genCoarseTune, 0 ) + Value( presetZone, presetGlobal, genCoarseTune, 0 ) ) +
                                     Value( zone, global, genFineTune, 0 ) + Value( presetZone, presetGlobal, genFineTune, 0 ) +
                                     header.correction;
                sample.rootKey = ( root >= 0 ? root : originalKey ) - cents / 100.0;
                std::ifstream in( path, std::ios::binary );
                in.seekg( static_cast<std::streamoff>( sampleChunkAt + 2 * static_cast<uint64_t>( start ) ) );
                std::string bytes( static_cast<size_t>( 2 * ( end - start ) ), '\0' );
                if ( !in.read( &bytes[0], static_cast<std::streamsize>( bytes.size() ) ) ) {
                    error = which + ": cannot read the frames of sample " + header.name;
                    return false;
                }
                sample.frames.resize( static_cast<size_t>( end - start ) );
                for ( size_t f = 0; f < sample.frames.size(); f++ ) {
                    sample.frames[f] = static_cast<int16_t>( Read16( bytes, 2 * f ) );
                }
                return true;
            }
        }
        error = which + ": no zone of preset " + preset.name + " plays it";
        return false;
    }
    error = which + ": no such preset";
    return false;
}
