#include "Song.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Instruments.h"
#include "demo/LastPosition.h"

namespace {

const int speed = 6;                    // ticks per row
const int bpm = 125;                    // 20 ms a tick, 120 ms a row, 1.92 s a bar
const int rowsPerChord = 16;            // one chord a bar
const int rowsPerBeat = 4;              // the beat rows: (row & 3) == 0
const int codaRows = 16;
const int keyOff = 97;
const double mixGain = 2.4;             // every volume of the song raised by this, up to 64

enum Channel {
    channelKick,
    channelSnare,
    channelHats,
    channelBass,
    channelPadLow,
    channelPadMid,
    channelPadHigh,
    channelArp,
    channelLead,
    channelEcho,
    channelBell,
    channelEffects,
    channelPercussion,          // the toms of the fills and the shaker
    channelKickLayer,           // the kick and the bass once more, the bass twice, in unison:
    channelBassLayer,           // they play at two and three times the level one channel can
    channelBassLayer2,          // give them
    channelCount
};

// Copies the cells of the kick and the bass onto their layers.
void Layer( XmPattern &pattern ) {
    const int pairs[][2] = { { channelKick, channelKickLayer }, { channelBass, channelBassLayer }, { channelBass, channelBassLayer2 } };
    for ( int row = 0; row < pattern.rows; row++ ) {
        for ( const auto &pair : pairs ) {
            pattern.At( row, pair[1] ) = pattern.At( row, pair[0] );
        }
    }
}

// Panning of the voices, 0 left .. 255 right, set with effect 8xx on their notes (the pluck, the
// lead and the echo in their samples, see MakeSong).
// The kick and the bass stay in the middle; the other voices are spread apart.
const int panCentre = 0x80;
const int panPadLow = 0x28;
const int panPadMid = 0x70;
const int panPadHigh = 0xD8;
const int panArp = 0x40;
const int panLead = 0xB8;
const int panEcho = 0x38;
const int panHats = 0xD8;
const int panBell = 0xA0;
const int panPercussion = 0x98;        // the toms and the shaker, in their samples

const int effectPortamentoUp = 0x1;
const int effectPanning = 0x8;
const int effectVolumeSlide = 0xA;

// "A4", "C#5", "Bb3" as an XM note number (C-0 is 1).
int Note( const std::string &name ) {
    static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 };   // A B C D E F G
    assert( name.size() >= 2 && name[0] >= 'A' && name[0] <= 'G' );
    int semitone = semitones[name[0] - 'A'];
    size_t at = 1;
    if ( name[at] == '#' ) {
        semitone++;
        at++;
    } else if ( name[at] == 'b' ) {
        semitone--;
        at++;
    }
    return ( name[at] - '0' ) * 12 + semitone + 1;
}

int Volume( int volume ) {
    assert( volume >= 0 && volume <= 64 );
    return 0x10 + volume;
}

// A chord: the three tones the pad voices (for a seventh chord the third, fifth and seventh,
// the bass giving the root) and the bass's note.
struct Chord {
    const char *name;
    const char *tones;          // three note names without octave
    const char *root;           // the bass's note
};
const Chord chordTable[] = {
    { "Am", "A C E", "A1" },
    { "F", "F A C", "F1" },
    { "C", "C E G", "C2" },
    { "G", "G B D", "G1" },
    { "Dm", "D F A", "D2" },
    { "E", "E G# B", "E1" },
    { "Em", "E G B", "E1" },
    { "Am7", "C E G", "A1" },
    { "Dm7", "F A C", "D2" },
    { "G7", "B D F", "G1" },
    { "Cmaj7", "E G B", "C2" },
    { "Fmaj7", "A C E", "F1" },
    { "Em7", "G B D", "E1" },
    { "E7", "G# B D", "E1" },
    { "Bb", "Bb D F", "A#1" },
};

const Chord &FindChord( const std::string &name ) {
    for ( const Chord &chord : chordTable ) {
        if ( name == chord.name ) {
            return chord;
        }
    }
    assert( !"unknown chord" );
    return chordTable[0];
}

std::vector<std::string> Words( const char *text ) {
    std::istringstream in( text );
    std::vector<std::string> words;
    std::string word;
    while ( in >> word ) {
        words.push_back( word );
    }
    return words;
}

// 0 C .. 11 B of a note name without octave ("G#", "Bb").
int PitchClass( const std::string &name ) {
    return ( Note( name + "1" ) - 1 ) % 12;
}

// The pad's three notes, low to high.
struct Voicing {
    int notes[3];
};

// The chord's tones in close position, in the inversion and octave that moves the three voices
// least from the voicing before, while their middle stays within a fourth of the section's
// register: the pad's voices move by steps from chord to chord instead of jumping in parallel.
Voicing VoiceLead( const Chord &chord, const Voicing &before, int centre ) {
    const std::vector<std::string> names = Words( chord.tones );
    assert( names.size() == 3 );
    Voicing best = before;
    int bestCost = 1 << 30;
    for ( int inversion = 0; inversion < 3; inversion++ ) {
        for ( int octave = 2; octave <= 6; octave++ ) {
            Voicing candidate;
            int previous = 0;
            for ( int voice = 0; voice < 3; voice++ ) {
                int note = octave * 12 + PitchClass( names[( inversion + voice ) % 3] ) + 1;
                while ( voice > 0 && note <= previous ) {
                    note += 12;
                }
                candidate.notes[voice] = previous = note;
            }
            const int away = std::abs( candidate.notes[1] - centre );
            int cost = away > 5 ? 100 * ( away - 5 ) : 0;
            for ( int voice = 0; voice < 3; voice++ ) {
                cost += std::abs( candidate.notes[voice] - before.notes[voice] );
            }
            if ( cost < bestCost ) {
                bestCost = cost;
                best = candidate;
            }
        }
    }
    return best;
}

// The harmony of one pattern: a chord and its voicing for each of its bars.
struct Harmony {
    std::vector<const Chord *> chords;
    std::vector<Voicing>       voicings;
};

// Melodies: one word a row, "." holds, "-" lets go, a note name strikes; a bar is 16 rows.
// The themes' opening bar, heard in the intro's bells, both themes, the title an octave up and
// the outro's bells.
#define HOOK "A4 . C5 . E5 . . . D5 . C5 . D5 . E5 . "
#define HOOK_HIGH "A5 . C6 . E6 . . . D6 . C6 . D6 . E6 . "
const char *themeA =
    HOOK
    "F5 . . . E5 . C5 . . . A4 . C5 . . . "
    "G5 . . . E5 . . . C5 . D5 . E5 . G5 . "
    "D5 . . . . . B4 . G4 . . . B4 . D5 . ";
const char *themeB =
    HOOK
    "C5 . . . A4 . C5 . F5 . E5 . C5 . A4 . "
    "G4 . . . C5 . E5 . G5 . . . A5 . G5 . "
    "B4 . . . D5 . . . - . . . . . . . ";
const char *birthdayA =
    "E5 . . . G5 . . . C6 . . . B5 . . . "
    "A5 . . . . . . . E5 . . . G5 . . . "
    "F5 . . . A5 . . . C6 . . . A5 . . . "
    "G5 . . . . . . . D5 . . . B4 . . . ";
const char *birthdayB =
    "F5 . A5 . C6 . . . A5 . . . F5 . . . "
    "G5 . . . B5 . . . D6 . . . . . . . ";
// The hook: the motif the bells bring in the intro's second position and the lead sings where
// the face cuts in, again at the credits' drop and in the outro:
// a repeated note, a leap of a fourth, a fall back by steps, and its answer a bar later.
#define MOTIF "E5 . E5 . A5 . . . G5 . E5 . D5 . E5 . "
const char *motif =
    MOTIF
    "C5 . . . . . A4 . C5 . D5 . - . . . "
    "E5 . E5 . A5 . . . G5 . E5 . G5 . . . "
    "D5 . . . . . B4 . D5 . . . - . . . ";
// Over F G Em Am: the motif a fourth lower over the F, then as it first came over the E minor.
const char *creditsMotif =
    "A4 . A4 . D5 . . . C5 . A4 . G4 . A4 . "
    "B4 . . . . . G4 . B4 . D5 . - . . . "
    MOTIF
    "C5 . . . . . A4 . C5 . E5 . - . . . ";
// Over C and G: the motif an octave up as soon as the pluck comes in.
const char *introBellsHook =
    "E6 . E6 . A6 . . . G6 . E6 . D6 . E6 . "
    "D6 . . . . . . . B5 . . . - . . . ";
// Over F G Am E: the chords' tones, then the hook again and a fall to the dominant.
const char *introBells =
    "C6 . . . A5 . . . F5 . . . A5 . . . "
    "B5 . . . D6 . . . G5 . . . B5 . . . "
    HOOK_HIGH
    "B5 . . . G#5 . . . E5 . . . - . . . ";
// Over E7, the last bar of the greetings, a beat a note in their slower rows.
const char *greetingBells = "G#5 . . . B5 . . . D6 . . . B5 . . . ";
const char *creditsB =
    "F5 . . . E5 . . . C5 . A4 . C5 . F5 . "
    "G5 . . . F5 . D5 . . . B4 . D5 . G5 . ";
const char *titleA =
    HOOK_HIGH
    "F5 . . . A5 . C6 . . . A5 . F5 . A5 . ";
const char *titleB =
    "G5 . E5 . G5 . C6 . E6 . . . D6 . C6 . "
    "B5 . . . G5 . B5 . D6 . . . E6 . . . ";
// Over F G Am in the outro: the intro's first bells, then the hook.
const char *outroBells =
    "C6 . . . A5 . . . F5 . . . A5 . . . "
    "B5 . . . D6 . . . G5 . . . B5 . . . "
    HOOK_HIGH;

enum class Drums { intro, introHats, introFill, drive, soft, groove, buildSparse, buildSnare, buildDense, buildRoll,
                   credits, creditsBreak, title, outroThin, outroSparse, outroFade };
enum class Bass { none, held, pump, groove };
enum class Arp { none, soft, full, rising };

// One song position: what plays in its pattern, one bar of 16 rows for each of its chords.
// How many bars a position has is how long its scene lasts.
struct Section {
    const char *chords;         // chord names, one a bar
    const char *centre;         // the register the pad's voicing stays near
    Drums       drums;
    Bass        bass;
    int         padVolume;      // 0: no pad
    Arp         arp;
    const char *lead;           // melody of the lead and its echo, or none
    const char *bells;          // melody of the bell, or none
    const char *counter;        // lowest note of a counter-melody to the lead on the bell, or none
    bool        crash;          // a crash on the first row
    bool        riser;          // a noise sweep rising over the whole pattern
    double      level;          // every volume of the pattern scaled by this: the song's dynamics
    int         lift = 0;       // semitones every tonal voice is raised by: a change of key
    bool        harmonised = false;     // the lead's echo gives way to a second voice a third below it
};

// The song, position by position, following the scenes it accompanies. The A section's
// progression (Am F C G and its turns) carries the drive, the title and the outro; the B
// section, the greetings, has its own in sevenths, voiced an octave higher over a broken beat.
// The lengths follow the scenes: the logo's opening passes in 15.36 s, the texts of the
// birthday scene cross in its 11.52 s, the sixteen greetings once, a second each, the title 7.68 s,
// and the outro as long as the closing scroller takes to pass.
const Section sections[] = {
    // 0-2 intro: the logo slides in; the bells bring the hook in the second position
    { "Am F", "C4", Drums::intro, Bass::none, 47, Arp::none, nullptr, nullptr, nullptr, false, false, 0.4 },
    { "C G", "D4", Drums::introHats, Bass::held, 47, Arp::soft, nullptr, introBellsHook, nullptr, false, false, 0.7 },
    { "F G Am E", "E4", Drums::introFill, Bass::held, 47, Arp::soft, nullptr, introBells, nullptr, false, false, 0.85 },
    // 3-6 driving: the face zooms on every beat
    { "Am F C G", "C4", Drums::drive, Bass::pump, 30, Arp::full, motif, nullptr, nullptr, true, false, 1.0 },
    { "Am Em F G", "G4", Drums::drive, Bass::pump, 30, Arp::full, nullptr, nullptr, nullptr, false, false, 1.0 },
    { "Am F C G", "A3", Drums::drive, Bass::pump, 26, Arp::full, themeA, nullptr, "A5", false, false, 1.0 },
    { "Am F C G", "G4", Drums::drive, Bass::pump, 26, Arp::full, themeB, nullptr, "A5", false, false, 1.0 },
    // 7-8 the birthday theme, softer, in half time
    { "C Am F G", "G4", Drums::soft, Bass::held, 42, Arp::soft, nullptr, birthdayA, nullptr, true, false, 0.34 },
    { "Dm G", "G4", Drums::soft, Bass::held, 42, Arp::soft, nullptr, birthdayB, nullptr, false, false, 0.34 },
    // 9-11 greetings: the B section, in rows twice as long (greetingSpeed): four bars, a
    // greeting a beat
    { "Dm7 G7", "C5", Drums::groove, Bass::groove, 39, Arp::full, nullptr, nullptr, nullptr, true, false, 0.95 },
    { "Cmaj7", "C5", Drums::groove, Bass::groove, 39, Arp::full, nullptr, nullptr, nullptr, false, false, 0.95 },
    { "E7", "C5", Drums::groove, Bass::groove, 39, Arp::full, nullptr, greetingBells, nullptr, false, false, 1.0 },
    // 12-15 build-up, from a turn to B flat, climbing in register and ending on the dominant
    { "Bb C Dm Am", "C4", Drums::buildSparse, Bass::pump, 34, Arp::rising, nullptr, nullptr, nullptr, true, false, 0.36 },
    { "Dm Em", "E4", Drums::buildSnare, Bass::pump, 36, Arp::rising, nullptr, nullptr, nullptr, false, false, 0.75 },
    { "F", "G4", Drums::buildDense, Bass::pump, 39, Arp::rising, nullptr, nullptr, nullptr, false, false, 0.85 },
    { "E E E E", "B4", Drums::buildRoll, Bass::pump, 42, Arp::rising, nullptr, nullptr, nullptr, false, true, 1.0 },
    // 16-17 credits: the drop, then a bar in half time before the groove comes back
    { "F G Em Am", "A4", Drums::credits, Bass::groove, 28, Arp::soft, creditsMotif, nullptr, "C6", true, false, 1.0 },
    { "F G", "A4", Drums::creditsBreak, Bass::groove, 28, Arp::soft, creditsB, nullptr, "G5", false, false, 1.0 },
    // 18-19 the title, the high point: the hook an octave up, and its second half a tone higher
    { "Am F", "E4", Drums::title, Bass::pump, 30, Arp::full, titleA, nullptr, "A4", true, false, 1.0 },
    { "C G", "E4", Drums::title, Bass::pump, 30, Arp::full, titleB, nullptr, "A4", true, false, 1.0, 2 },
    // 20-24 outro: the first themes again, sung in thirds, the first over the broken beat and
    // without the pad, the second, the last chorus, over the title's full beat with the crash,
    // the arpeggio in sixteenths; then thinning out to the last chord
    { "Am F C G", "C4", Drums::groove, Bass::groove, 0, Arp::soft, motif, nullptr, "A5", true, false, 1.0, 0, true },
    { "Am F C G", "D4", Drums::title, Bass::groove, 30, Arp::full, themeB, nullptr, "A5", true, false, 1.0, 0, true },
    { "F G Am", "C4", Drums::outroThin, Bass::held, 39, Arp::full, nullptr, outroBells, nullptr, false, false, 0.95 },
    { "Dm F E", "D4", Drums::outroSparse, Bass::held, 42, Arp::soft, nullptr, nullptr, nullptr, false, false, 0.8 },
    { "Am Am", "C4", Drums::outroFade, Bass::held, 42, Arp::soft, nullptr, nullptr, nullptr, false, false, 0.8 },
};

void Strike( XmPattern &pattern, int row, int channel, int note, int instrument, int volume, int panning = -1 ) {
    XmCell &cell = pattern.At( row, channel );
    cell.note = note;
    cell.instrument = instrument;
    cell.volume = Volume( volume );
    if ( panning >= 0 ) {
        cell.effect = effectPanning;
        cell.param = panning;
    }
}

void Hit( XmPattern &pattern, int row, int channel, int instrument, int volume, int panning = -1 ) {
    Strike( pattern, row, channel, Note( "C4" ), instrument, volume, panning );
}

bool IsBeat( int row ) { return row % rowsPerBeat == 0; }
int InBar( int row ) { return row % rowsPerChord; }

// The kick on every beat row, so the pictures can pulse with it.
void PlaceKicks( XmPattern &pattern, int volume ) {
    for ( int row = 0; row < pattern.rows; row += rowsPerBeat ) {
        Hit( pattern, row, channelKick, instrumentKick, volume );
    }
}

void PlaceBackbeat( XmPattern &pattern, int volume ) {
    for ( int row = 0; row < pattern.rows; row++ ) {
        if ( InBar( row ) == 4 || InBar( row ) == 12 ) {
            Hit( pattern, row, channelSnare, instrumentSnare, volume );
        }
    }
}

// Closed hats on the given rows of each beat, open hats between the beats where asked.
void PlaceHats( XmPattern &pattern, int closedEvery, int closedVolume, int openVolume ) {
    for ( int row = 0; row < pattern.rows; row++ ) {
        if ( openVolume > 0 && row % rowsPerBeat == 2 ) {
            Hit( pattern, row, channelHats, instrumentOpenHat, openVolume, panHats );
        } else if ( closedEvery > 0 && row % closedEvery == closedEvery - 1 ) {
            Hit( pattern, row, channelHats, instrumentClosedHat, closedVolume, panHats );
        }
    }
}

// The shaker on every row, its off-beat rows accented: the sixteenths that keep the top end moving.
void PlaceShaker( XmPattern &pattern, int volume ) {
    for ( int row = 0; row < pattern.rows; row++ ) {
        const int accent = std::min( 64, ( row % 2 == 1 ? volume : row % 4 == 2 ? volume * 3 / 4 : volume / 2 ) * 4 / 3 );
        Hit( pattern, row, channelPercussion, instrumentShaker, accent );
    }
}

const int breakRows = 16;               // the half-time bar that opens the credits' break

void PlaceDrums( XmPattern &pattern, Drums style ) {
    switch ( style ) {
    case Drums::intro:
        PlaceKicks( pattern, 44 );
        for ( int row = 2; row < pattern.rows; row += rowsPerBeat ) {
            Hit( pattern, row, channelHats, instrumentClosedHat, 29, panHats );
        }
        break;
    case Drums::introHats:
        PlaceKicks( pattern, 50 );
        PlaceHats( pattern, 2, 21, 29 );
        break;
    case Drums::introFill:
        PlaceKicks( pattern, 54 );
        // The backbeat from the second half, and a snare on every row of the last half bar.
        PlaceHats( pattern, 2, 23, 31 );
        for ( int row = pattern.rows / 2; row < pattern.rows - 8; row++ ) {
            if ( InBar( row ) == 4 || InBar( row ) == 12 ) {
                Hit( pattern, row, channelSnare, instrumentSnare, 40 );
            }
        }
        for ( int row = pattern.rows - 8; row < pattern.rows; row++ ) {
            Hit( pattern, row, channelSnare, instrumentSnare, 26 + ( row - pattern.rows + 8 ) * 4 );
        }
        break;
    case Drums::drive:
    case Drums::outroThin:
        PlaceKicks( pattern, 64 );
        PlaceBackbeat( pattern, 58 );
        PlaceHats( pattern, 2, 26, style == Drums::drive ? 39 : 0 );
        PlaceShaker( pattern, style == Drums::drive ? 30 : 22 );
        break;
    case Drums::soft:
        // Half time: the kick on the bar's first beat and after its third, the snare on the
        // third, the other beats' kicks only touched.
        for ( int row = 0; row < pattern.rows; row += rowsPerBeat ) {
            Hit( pattern, row, channelKick, instrumentKick, InBar( row ) == 0 ? 40 : 10 );
        }
        PlaceHats( pattern, 0, 0, 21 );
        PlaceShaker( pattern, 18 );
        for ( int row = 0; row < pattern.rows; row++ ) {
            if ( InBar( row ) == 8 ) {
                Hit( pattern, row, channelSnare, instrumentSnare, 24 );
            }
            if ( InBar( row ) == 10 ) {
                Hit( pattern, row, channelKick, instrumentKick, 34 );
            }
        }
        break;
    case Drums::groove:
        // A broken beat: the kick on the first beat, after the second and on the third's
        // second half, the other beats lighter; ghost notes of the snare before each backbeat.
        for ( int row = 0; row < pattern.rows; row += rowsPerBeat ) {
            Hit( pattern, row, channelKick, instrumentKick, InBar( row ) == 0 ? 62 : 30 );
        }
        PlaceBackbeat( pattern, 54 );
        PlaceShaker( pattern, 20 );
        for ( int row = 0; row < pattern.rows; row++ ) {
            if ( InBar( row ) == 6 || InBar( row ) == 10 ) {
                Hit( pattern, row, channelKick, instrumentKick, 52 );
            }
            if ( InBar( row ) == 3 || InBar( row ) == 11 ) {
                Hit( pattern, row, channelSnare, instrumentSnare, 14 );
            }
            if ( InBar( row ) == 14 ) {
                Hit( pattern, row, channelHats, instrumentOpenHat, 36, panHats );
            } else if ( !IsBeat( row ) ) {
                Hit( pattern, row, channelHats, instrumentClosedHat, row % 2 == 0 ? 28 : 16, panHats );
            }
        }
        break;
    case Drums::buildSparse:
        PlaceKicks( pattern, 56 );
        PlaceHats( pattern, 2, 23, 0 );
        break;
    case Drums::buildSnare:
        PlaceKicks( pattern, 58 );
        PlaceBackbeat( pattern, 50 );
        PlaceHats( pattern, 2, 26, 0 );
        PlaceShaker( pattern, 16 );
        break;
    case Drums::buildDense:
        PlaceKicks( pattern, 60 );
        PlaceHats( pattern, 2, 26, 0 );
        PlaceShaker( pattern, 24 );
        // The snare on the backbeat, then on every second row of the last bar (of the second
        // half of a one-bar pattern), rising.
        for ( int row = 0; row < pattern.rows; row++ ) {
            const int lastBar = std::max( pattern.rows / 2, pattern.rows - rowsPerChord );
            if ( ( row < lastBar && row % 8 == 4 ) || ( row >= lastBar && row % 2 == 0 ) ) {
                Hit( pattern, row, channelSnare, instrumentSnare, row < lastBar ? 44 : 34 + ( row - lastBar ) );
            }
        }
        break;
    case Drums::buildRoll:
        // The roll doubles its pace every quarter and grows louder to the last row.
        PlaceKicks( pattern, 60 );
        for ( int row = 0; row < pattern.rows; row++ ) {
            const int every = row < pattern.rows / 4 ? 4 : row < pattern.rows / 2 ? 2 : 1;
            if ( row % every == 0 ) {
                Hit( pattern, row, channelSnare, instrumentSnare, 22 + row * 40 / ( pattern.rows - 1 ) );
            }
        }
        break;
    case Drums::credits:
        PlaceKicks( pattern, 58 );
        PlaceBackbeat( pattern, 48 );
        for ( int row = 0; row < pattern.rows; row++ ) {
            if ( row % 8 == 6 ) {
                Hit( pattern, row, channelHats, instrumentOpenHat, 31, panHats );
            } else if ( row % 2 == 1 ) {
                Hit( pattern, row, channelHats, instrumentClosedHat, 21, panHats );
            }
            if ( InBar( row ) == 14 ) {
                Hit( pattern, row, channelKick, instrumentKick, 44 );
            }
        }
        PlaceShaker( pattern, 26 );
        break;
    case Drums::creditsBreak:
        // The credits' groove from the third bar; before it, half time: the kick on the bar's
        // first beat, the snare on its third (see StrikeHalfTimeSnares), the other hits of the
        // kick and the snare kept silent on their rows.
        PlaceDrums( pattern, Drums::credits );
        for ( int row = 0; row < breakRows; row++ ) {
            XmCell &kick = pattern.At( row, channelKick );
            XmCell &snare = pattern.At( row, channelSnare );
            if ( kick.note != 0 && InBar( row ) != 0 ) {
                kick.volume = Volume( InBar( row ) == 14 ? 30 : 0 );
            }
            if ( snare.note != 0 ) {
                snare.volume = Volume( 0 );
            }
        }
        break;
    case Drums::title:
        PlaceKicks( pattern, 64 );
        PlaceBackbeat( pattern, 60 );
        PlaceHats( pattern, 2, 29, 42 );
        PlaceShaker( pattern, 32 );
        for ( int row = 0; row < pattern.rows; row++ ) {
            if ( InBar( row ) == 14 ) {
                Hit( pattern, row, channelKick, instrumentKick, 42 );
            }
            if ( InBar( row ) == 15 ) {
                Hit( pattern, row, channelSnare, instrumentSnare, 20 );
            }
        }
        break;
    case Drums::outroSparse:
        PlaceKicks( pattern, 52 );
        PlaceHats( pattern, 2, 18, 0 );
        break;
    case Drums::outroFade:
        for ( int row = 0; row < pattern.rows; row += rowsPerBeat ) {
            Hit( pattern, row, channelKick, instrumentKick, 50 - row / 3 );
        }
        PlaceHats( pattern, 4, 16, 0 );
        break;
    }
}

void PlaceBass( XmPattern &pattern, const Harmony &harmony, Bass style ) {
    for ( int row = 0; row < pattern.rows; row++ ) {
        const Chord &chord = *harmony.chords[row / rowsPerChord];
        const int root = Note( chord.root );
        const int step = InBar( row );
        switch ( style ) {
        case Bass::none:
            break;
        case Bass::held:
            if ( step == 0 ) Strike( pattern, row, channelBass, root, instrumentBass, 44 );
            if ( step == 8 ) Strike( pattern, row, channelBass, root + 12, instrumentBass, 30 );
            break;
        case Bass::pump:
            // Eighth notes jumping between the root and its octave.
            if ( step % 2 == 0 ) {
                Strike( pattern, row, channelBass, step % 4 == 0 ? root : root + 12, instrumentBass, step % 4 == 0 ? 50 : 40 );
            }
            break;
        case Bass::groove: {
            static const int steps[] = { 0, 3, 6, 8, 11, 14 };
            static const int intervals[] = { 0, 0, 12, 0, 7, 12 };
            for ( int i = 0; i < 6; i++ ) {
                if ( step == steps[i] ) {
                    Strike( pattern, row, channelBass, root + intervals[i], instrumentBass, i == 0 ? 52 : 42 );
                }
            }
            if ( step == 15 ) pattern.At( row, channelBass ).note = keyOff;
            break;
        }
        }
    }
}

// The pad's chords, one a bar. At volume 0 they still go on, tied, while the pad fades out: a
// chord struck anew would change the order in which the player draws its random numbers, which
// the pictures' feedback shares.
void PlacePad( XmPattern &pattern, const Harmony &harmony, int volume ) {
    const int channels[] = { channelPadLow, channelPadMid, channelPadHigh };
    const int pans[] = { panPadLow, panPadMid, panPadHigh };
    for ( int bar = 0; bar < pattern.rows / rowsPerChord; bar++ ) {
        for ( int voice = 0; voice < 3; voice++ ) {
            Strike( pattern, bar * rowsPerChord, channels[voice], harmony.voicings[bar].notes[voice], instrumentPad, volume,
                    pans[voice] );
        }
    }
}

// Broken chords an octave above the pad: up, up, up, and the root an octave higher.
void PlaceArp( XmPattern &pattern, const Harmony &harmony, Arp style, int position ) {
    if ( style == Arp::none ) {
        return;
    }
    for ( int row = 0; row < pattern.rows; row++ ) {
        const Voicing &voicing = harmony.voicings[row / rowsPerChord];
        const int tones[] = { voicing.notes[0], voicing.notes[1], voicing.notes[2], voicing.notes[0] + 12 };
        // An octave above the pad, two in the second half of the build, the top note at most C-7.
        int octave = style == Arp::rising && row >= pattern.rows / 2 && position >= 14 ? 24 : 12;
        while ( voicing.notes[0] + octave > Note( "C6" ) ) {
            octave -= 12;
        }
        if ( style == Arp::soft ) {
            if ( row % 2 == 0 ) {
                static const int orders[3][4] = { { 0, 1, 2, 1 }, { 2, 1, 0, 1 }, { 0, 2, 1, 3 } };
                const int *order = orders[position % 3];
                Strike( pattern, row, channelArp, tones[order[( row / 2 ) % 4]] + octave, instrumentPluck, 38 );
            }
        } else {
            int volume = IsBeat( row ) ? 42 : 30;
            if ( style == Arp::rising ) {
                volume = 22 + row * 28 / std::max( 1, pattern.rows - 1 );
            }
            // Up, down or folded, a different figure from one position to the next.
            static const int orders[3][4] = { { 0, 1, 2, 3 }, { 3, 2, 1, 0 }, { 0, 2, 1, 3 } };
            Strike( pattern, row, channelArp, tones[orders[position % 3][row % 4]] + octave, instrumentPluck, volume );
        }
    }
}

// A melody on one channel, and optionally a quieter copy of it some rows later on another.
void PlaceMelody( XmPattern &pattern, const char *melody, int channel, int instrument, int volume, int transpose,
                  int panning ) {
    const std::vector<std::string> words = Words( melody );
    assert( static_cast<int>( words.size() ) == pattern.rows );
    for ( int row = 0; row < pattern.rows; row++ ) {
        if ( words[row] == "." ) {
            continue;
        }
        if ( words[row] == "-" ) {
            pattern.At( row, channel ).note = keyOff;
            continue;
        }
        Strike( pattern, row, channel, Note( words[row] ) + transpose, instrument, volume, panning );
    }
}

const int echoDelay = 3;                // rows
const double secondVoiceLevel = 0.7;    // the voice a third below the lead, against the lead

// The note a diatonic third below in A minor (two steps down its scale); a note outside the
// scale (the G sharp of the dominant) a minor third below.
int ThirdBelow( int note ) {
    static const int scale[] = { 0, 2, 3, 5, 7, 8, 10 };       // A B C D E F G, semitones above A
    const int fromA = ( ( note - Note( "A0" ) ) % 12 + 12 ) % 12;
    const int *degree = std::find( std::begin( scale ), std::end( scale ), fromA );
    if ( degree == std::end( scale ) ) {
        return note - 3;
    }
    const int index = static_cast<int>( degree - scale );
    const int below = scale[( index + 5 ) % 7] - ( index < 2 ? 12 : 0 );
    return note - fromA + below;
}

// The lead, and on the echo's channel either its echo, quieter and some rows later, or, where
// harmonised, a second voice a third below it, note for note.
void PlaceLead( XmPattern &pattern, const char *melody, int volume, bool harmonised ) {
    PlaceMelody( pattern, melody, channelLead, instrumentLead, volume, 0, -1 );
    const std::vector<std::string> words = Words( melody );
    const int delay = harmonised ? 0 : echoDelay;
    for ( int row = 0; row + delay < pattern.rows; row++ ) {
        if ( words[row] == "-" ) {
            pattern.At( row + delay, channelEcho ).note = keyOff;
        } else if ( harmonised && words[row] != "." ) {
            Strike( pattern, row, channelEcho, ThirdBelow( Note( words[row] ) ), instrumentEcho,
                    static_cast<int>( std::lround( volume * secondVoiceLevel ) ) );
        } else if ( words[row] != "." ) {
            Strike( pattern, row + delay, channelEcho, Note( words[row] ), instrumentEcho, volume / 2 );
        }
    }
}

void PlaceCrash( XmPattern &pattern, int row, int volume ) {
    Hit( pattern, row, channelEffects, instrumentCrash, volume, panCentre );
}

// Noise whose pitch rises a little every tick and whose volume grows to the last row.
void PlaceRiser( XmPattern &pattern ) {
    Strike( pattern, 0, channelEffects, Note( "C3" ), instrumentRiser, 3 );
    for ( int row = 0; row < pattern.rows; row++ ) {
        XmCell &cell = pattern.At( row, channelEffects );
        cell.volume = Volume( 3 + row * 11 / ( pattern.rows - 1 ) );
        cell.effect = effectPortamentoUp;
        cell.param = 2;
    }
}

// The last rows of a position end its phrase with a fill: one step a row, "s" the snare, "h",
// "m" and "l" the high, middle and low tom, "k" an extra kick, "." a rest. The snare's and the
// toms' own rows are cleared for it; the hats and the kick's beat go on.
struct Fill {
    Drums       drums;          // the groove it ends
    const char *figures[2];     // for even and odd positions
};
const Fill fills[] = {
    { Drums::introHats, { "h . . m . . l .", "h . . m . . l ." } },
    { Drums::drive, { "s . s s h . m l", "h h m m l l s s" } },
    { Drums::soft, { ". . . . h . m l", ". . h . m . l l" } },
    { Drums::groove, { "s . h . m s l l", ". s h h m m l s" } },
    { Drums::buildSparse, { ". . . . s s s s", ". . . . s s s s" } },
    { Drums::buildSnare, { "s . s . h m l l", "s . s . h m l l" } },
    { Drums::credits, { ". . k s h m l .", "s s h h m m l l" } },
    { Drums::creditsBreak, { "s . s s h m l l", "s . s s h m l l" } },
    { Drums::title, { "s s s s h m k l", "h . m . l . s s" } },
    { Drums::outroThin, { "s . h m l . s .", "s . h m l . s ." } },
    { Drums::outroSparse, { ". . h . m . l .", ". . h . m . l ." } },
};
const int tomHigh = 49;                 // C-4, the tom's own pitch
const int tomMid = 46;                  // A-3
const int tomLow = 42;                  // F-3

void PlaceFigure( XmPattern &pattern, const char *figure, int first );

void PlaceFill( XmPattern &pattern, Drums style, int position ) {
    const Fill *fill = nullptr;
    for ( const Fill &candidate : fills ) {
        if ( candidate.drums == style ) {
            fill = &candidate;
        }
    }
    if ( fill == nullptr ) {
        return;
    }
    PlaceFigure( pattern, fill->figures[position % 2], pattern.rows - 8 );
}

// The steps of a fill from the given row on.
void PlaceFigure( XmPattern &pattern, const char *figure, int first ) {
    const std::vector<std::string> steps = Words( figure );
    for ( int i = 0; i < static_cast<int>( steps.size() ); i++ ) {
        const int row = first + i;
        const int volume = 34 + i * 3;
        pattern.At( row, channelSnare ) = XmCell();
        pattern.At( row, channelPercussion ) = XmCell();
        const std::string &step = steps[i];
        if ( step == "s" ) {
            Hit( pattern, row, channelSnare, instrumentSnare, volume );
        } else if ( step == "h" ) {
            Strike( pattern, row, channelPercussion, tomHigh, instrumentTom, volume );
        } else if ( step == "m" ) {
            Strike( pattern, row, channelPercussion, tomMid, instrumentTom, volume );
        } else if ( step == "l" ) {
            Strike( pattern, row, channelPercussion, tomLow, instrumentTom, volume + 4 );
        } else if ( step == "k" && !IsBeat( row ) ) {
            Hit( pattern, row, channelKick, instrumentKick, 48 );
        }
    }
}

// A counter-melody on the bell to the lead: a chord tone every half bar (every beat in a short
// position), within an octave above
// the given note, moving as little as it can, against the lead's direction where it has the
// choice, and never on the lead's own pitch class.
void PlaceCounterMelody( XmPattern &pattern, const Harmony &harmony, const char *lead, const char *lowest ) {
    const std::vector<std::string> words = Words( lead );
    const int low = Note( lowest );
    int leadNote = 0;
    int leadBefore = 0;
    int previous = low + 7;
    // A note every half bar; in a position of two bars or less, every beat.
    const int step = pattern.rows <= 2 * rowsPerChord ? rowsPerBeat : rowsPerChord / 2;
    for ( int row = 0; row < pattern.rows; row++ ) {
        if ( words[row] != "." && words[row] != "-" ) {
            leadNote = Note( words[row] );
        }
        if ( row % step != 0 ) {
            continue;
        }
        const Chord &chord = *harmony.chords[row / rowsPerChord];
        std::vector<int> classes;
        for ( const std::string &tone : Words( chord.tones ) ) {
            classes.push_back( PitchClass( tone ) );
        }
        const int leadDirection = leadBefore == 0 ? 0 : ( leadNote > leadBefore ) - ( leadNote < leadBefore );
        int best = previous;
        int bestCost = 1 << 30;
        for ( int note = low; note <= low + 12; note++ ) {
            const int pitchClass = ( note - 1 ) % 12;
            if ( std::find( classes.begin(), classes.end(), pitchClass ) == classes.end() ||
                 ( leadNote != 0 && pitchClass == ( leadNote - 1 ) % 12 ) ) {
                continue;
            }
            const int direction = ( note > previous ) - ( note < previous );
            const int cost = std::abs( note - previous ) * 2 + ( direction != 0 && direction == leadDirection ? 5 : 0 ) +
                             ( note == previous ? 3 : 0 );
            if ( cost < bestCost ) {
                bestCost = cost;
                best = note;
            }
        }
        Strike( pattern, row, channelBell, best, instrumentBell, 40, panBell );
        previous = best;
        leadBefore = leadNote;
    }
}

// Every volume of the pattern scaled by level, a volume of 0 kept at 0.
void ScaleVolumes( XmPattern &pattern, double level ) {
    for ( XmCell &cell : pattern.cells ) {
        if ( cell.volume >= 0x10 && cell.volume <= 0x50 ) {
            const int volume = static_cast<int>( std::lround( ( cell.volume - 0x10 ) * level ) );
            cell.volume = Volume( std::min( 64, volume ) );
        }
    }
}

// The ending, the last position's two bars: one A minor chord struck with a crash and held,
// strings, bass, lead and a bell, after a fill at the end of the position before over which the
// tempo slows (endingTempi), the kick, the snare, the crash and the bass's root struck hard
// with it. The chord comes with the last position, so the picture's motion changes with it
// (each closing position turns the picture in its own way). The bass and the bell die away by themselves;
// the strings and the lead fade by a few decibels a row in the chord's first bar, as a struck
// chord would, faster in its second, and in the last row slide to silence within a few ticks, so the chord still rings in the last second and has died away only in the last tenth
// of it, where the demo ends at the next position. The kick's beat rows stay marked by silent
// hits.
const int endingRows = 32;
const double endingHush = 0.3;          // the bar before the chord, 10 dB down but for the pad, so that the chord lands
const double endingDecayDb = 0.3;       // the held voices' fall a row in the first bar of the chord
const double endingLateDecayDb = 1.0;   // and in the second, to near silence by the last row
const int endingFade = 0x0A;            // A0A in the last row: 10 down a tick, silent within two ticks
const int endingLastTempo = 125;        // of the last row: its ticks back to 20 ms, so that the
                                        // chord, quiet by then, is silent only in its last 60 ms
const char *endingFill = "s . h h m m l l";
// The fill's rows slow from 125 BPM to that of the held chord (170 ms a row).
const int endingTempi[] = { 118, 112, 106, 101, 97, 93, 90, 88 };
const int effectTempo = 0xF;            // Fxx: xx below 0x20 ticks a row, 0x20 and more beats a minute

void Hush( XmPattern &pattern, int first, int last );

// The last bar before the chord: quieter, and ending with the fill over which the tempo slows.
void PlaceEndingLeadIn( XmPattern &pattern ) {
    const int fillRow = pattern.rows - 8;
    Hush( pattern, pattern.rows - rowsPerChord, pattern.rows );
    PlaceFigure( pattern, endingFill, fillRow );
    for ( int i = 0; i < 8; i++ ) {
        XmCell &cell = pattern.At( fillRow + i, channelEffects );
        cell.effect = effectTempo;
        cell.param = endingTempi[i];
    }
}

void PlaceEnding( XmPattern &pattern, const Voicing &voicing ) {
    const int lastRow = pattern.rows - 1;
    const int endingChordRow = 0;
    assert( pattern.rows == endingRows );
    for ( int row = endingChordRow; row < pattern.rows; row++ ) {
        for ( int channel = 0; channel < channelCount; channel++ ) {
            pattern.At( row, channel ) = XmCell();
        }
    }
    pattern.At( lastRow, channelEffects ).effect = effectTempo;
    pattern.At( lastRow, channelEffects ).param = endingLastTempo;
    for ( int row = endingChordRow; row < pattern.rows; row += rowsPerBeat ) {
        Hit( pattern, row, channelKick, instrumentKick, row == endingChordRow ? 64 : 0 );
    }
    const Chord &chord = FindChord( "Am" );
    PlaceCrash( pattern, endingChordRow, 50 );
    Hit( pattern, endingChordRow, channelSnare, instrumentSnare, 64 );
    Strike( pattern, endingChordRow, channelBass, Note( chord.root ), instrumentBass, 60 );
    // The bell spreads the chord upwards, a row a note, each left ringing on a channel of its own.
    const int strum[][2] = { { channelBell, Note( "A5" ) }, { channelEcho, Note( "C6" ) }, { channelArp, Note( "E6" ) },
                             { channelPercussion, Note( "A6" ) } };
    for ( int i = 0; i < 4; i++ ) {
        Strike( pattern, endingChordRow + i, strum[i][0], strum[i][1], instrumentBell, 44 - 4 * i, panBell );
        pattern.At( lastRow, strum[i][0] ).effect = effectVolumeSlide;
        pattern.At( lastRow, strum[i][0] ).param = endingFade;
    }
    pattern.At( endingChordRow, channelArp ).note = keyOff;
    pattern.At( endingChordRow, channelEcho ).note = keyOff;
    struct Held {
        int channel, note, instrument, volume, panning;
    };
    const Held held[] = {
        { channelPadLow, voicing.notes[0], instrumentPad, 64, panPadLow },
        { channelPadMid, voicing.notes[1], instrumentPad, 64, panPadMid },
        { channelPadHigh, voicing.notes[2], instrumentPad, 64, panPadHigh },
        { channelLead, Note( "E5" ), instrumentLead, 24, -1 },
    };
    for ( const Held &voice : held ) {
        Strike( pattern, endingChordRow, voice.channel, voice.note, voice.instrument, voice.volume, voice.panning );
        for ( int row = endingChordRow + 1; row < pattern.rows; row++ ) {
            const int early = std::min( row - endingChordRow, rowsPerChord );
            const int late = row - endingChordRow - early;
            const double fall = std::pow( 10.0, -( endingDecayDb * early + endingLateDecayDb * late ) / 20.0 );
            pattern.At( row, voice.channel ).volume = Volume( static_cast<int>( std::lround( voice.volume * fall ) ) );
        }
        pattern.At( lastRow, voice.channel ).effect = effectVolumeSlide;
        pattern.At( lastRow, voice.channel ).param = endingFade;
    }
}

// The bar before the last chord quieter but for the pad, whose chord is tied into the last
// one (its volume left as it is, so the tie's slide ends where the chord's own volume begins).
void Hush( XmPattern &pattern, int first, int last ) {
    for ( int row = first; row < last; row++ ) {
        for ( int channel = 0; channel < pattern.channels; channel++ ) {
            XmCell &cell = pattern.At( row, channel );
            if ( channel != channelPadLow && channel != channelPadMid && channel != channelPadHigh && cell.volume >= 0x10 &&
                 cell.volume <= 0x50 ) {
                cell.volume = Volume( static_cast<int>( std::lround( ( cell.volume - 0x10 ) * endingHush ) ) );
            }
        }
    }
}

// The half-time bars' snare on each bar's third beat, struck by the kick's layer there, whose
// hit is already on that row (the kick's own channel keeps its silent hit, for the beat).
void StrikeHalfTimeSnares( XmPattern &pattern, double level ) {
    for ( int row = 0; row < breakRows; row++ ) {
        XmCell &layer = pattern.At( row, channelKickLayer );
        if ( layer.note != 0 && InBar( row ) == 8 ) {
            layer.instrument = instrumentSnare;
            layer.volume = Volume( std::min( 64, static_cast<int>( std::lround( 50 * level ) ) ) );
        }
    }
}

// Every note of the tonal voices raised by some semitones; the pad's voicing the next section
// leads on from stays where it was, so the song comes back to its key there.
void Lift( XmPattern &pattern, int semitones ) {
    for ( int row = 0; row < pattern.rows; row++ ) {
        for ( int channel : { channelBass, channelPadLow, channelPadMid, channelPadHigh, channelArp, channelLead, channelEcho, channelBell } ) {
            XmCell &cell = pattern.At( row, channel );
            if ( cell.note >= 1 && cell.note < keyOff ) {
                cell.note += semitones;
            }
        }
    }
}

// The pattern of one section; voicing is the pad's last chord before it, and then its own.
XmPattern MakePattern( const Section &section, int position, Voicing &voicing ) {
    const std::vector<std::string> names = Words( section.chords );
    assert( !names.empty() );
    XmPattern pattern( static_cast<int>( names.size() ) * rowsPerChord, channelCount );
    Harmony harmony;
    for ( const std::string &name : names ) {
        harmony.chords.push_back( &FindChord( name ) );
        voicing = VoiceLead( *harmony.chords.back(), voicing, Note( section.centre ) );
        harmony.voicings.push_back( voicing );
    }
    PlaceDrums( pattern, section.drums );
    PlaceFill( pattern, section.drums, position );
    PlaceBass( pattern, harmony, section.bass );
    PlacePad( pattern, harmony, section.padVolume );
    PlaceArp( pattern, harmony, section.arp, position );
    if ( section.lead != nullptr ) {
        PlaceLead( pattern, section.lead, section.drums == Drums::title ? 60 : 54, section.harmonised );
    }
    if ( section.bells != nullptr ) {
        PlaceMelody( pattern, section.bells, channelBell, instrumentBell, 54, 0, panBell );
    }
    if ( section.counter != nullptr ) {
        PlaceCounterMelody( pattern, harmony, section.lead, section.counter );
    }
    if ( section.riser ) {
        PlaceRiser( pattern );
    }
    if ( section.crash ) {
        PlaceCrash( pattern, 0, section.drums == Drums::soft ? 26 : 40 );
    }
    if ( section.lift != 0 ) {
        Lift( pattern, section.lift );
    }
    if ( section.drums == Drums::outroFade ) {
        voicing = VoiceLead( FindChord( "Am" ), voicing, Note( section.centre ) );
        PlaceEnding( pattern, voicing );
    }
    if ( section.drums == Drums::outroSparse ) {
        PlaceEndingLeadIn( pattern );
    }
    ScaleVolumes( pattern, section.level * mixGain );
    Layer( pattern );
    if ( section.drums == Drums::creditsBreak ) {
        StrikeHalfTimeSnares( pattern, section.level * mixGain );
    }
    return pattern;
}

// The greetings' positions in rows twice as long: the speed set on their first row, and set back
// on the first row after them, on the kick's channel, which carries no other effect there.
const int firstGreeting = 9;
const int afterGreetings = 12;
const int greetingSpeed = 12;           // ticks per row: 240 ms a row, a beat (a greeting) a second

void SlowGreetings( XmModule &module ) {
    for ( const auto &change : { std::make_pair( firstGreeting, greetingSpeed ), std::make_pair( afterGreetings, speed ) } ) {
        XmCell &cell = module.patterns[module.orders[change.first]].At( 0, channelKick );
        assert( cell.effect == 0 );
        cell.effect = effectTempo;
        cell.param = change.second;
    }
}

// Position 25, where the demo ends in its first frame: nothing in it is heard, only silent
// hits mark its beat rows.
XmPattern MakeCoda() {
    XmPattern pattern( codaRows, channelCount );
    for ( int row = 0; row < codaRows; row += rowsPerBeat ) {
        Hit( pattern, row, channelKick, instrumentKick, 0 );
    }
    Layer( pattern );
    return pattern;
}

// A note that still sounds when the next one on its channel starts would be cut to zero in one
// frame, a click. So every note is ended before the next one on its channel:
// - the bass, the pluck, the bell, the toms and the lead (and its echo) are keyed off in the row before, and their
//   quick fadeout takes them to silence by the row's end: the bass, whose notes last two rows
//   or more, from the row's start in five steps; the others from tick 2 in three steps, so
//   that a one-row note still sounds;
// - a held note of any other instrument (heldRows or more) slides down to silence over the two
//   rows before, or the one row before when only that one is free. Its drums have died away by
//   then, and their slides change nothing.
const int effectKeyOffAt = 0x14;        // Kxx: key off at tick xx
int KeyOffTick( int instrument ) { return instrument == instrumentBass ? 0 : 2; }
const int heldRows = 4;
const int slowFade = 0x08;              // A08 over two rows: 8 down a tick, 80 in ten ticks
const int fastFade = 0x0F;              // A0F over one row: 15 down a tick, 75 in five ticks

// The pads hold their chord from bar to bar: a pad note struck while the channel's last one
// still sounds glides to its pitch within a tick or two (tone portamento in the volume column, so the
// sample goes on playing) instead of cutting the old one. Fading each chord out before the next
// would leave every bar line with a tick in which nothing sounds, for by then the drums have
// died away and the bass, the pluck and the lead have been keyed off too. The volume column
// then holds no volume: where the tied note's volume differs from the one sounding, the rows
// after it slide there, at most 4 a tick, to within 4 of it. A chord struck from silence
// swells in the same way from 0.
const int volumeSlideDown = 0x60;       // volume column: down by x a tick
const int volumeSlideUp = 0x70;         // up by x a tick
const int volumeGlide = 0xFF;           // tone portamento at its fastest: a chord's steps within a tick or two
const int ticksPerSlide = speed - 1;

bool IsPad( int channel ) { return channel == channelPadLow || channel == channelPadMid || channel == channelPadHigh; }

void TiePads( XmModule &module ) {
    for ( int channel = 0; channel < module.channels; channel++ ) {
        if ( !IsPad( channel ) ) {
            continue;
        }
        bool sounding = false;
        int volume = 0;                 // of the note sounding
        int slide = 0;                  // volume still to slide, up or down
        for ( int order : module.orders ) {
            XmPattern &pattern = module.patterns[order];
            for ( int row = 0; row < pattern.rows; row++ ) {
                XmCell &cell = pattern.At( row, channel );
                if ( cell.note == keyOff ) {
                    sounding = false;
                    slide = 0;
                } else if ( cell.note >= 1 && cell.volume >= 0x10 && cell.volume <= 0x50 ) {
                    const int target = cell.volume - 0x10;
                    if ( sounding && cell.instrument == instrumentPad ) {
                        cell.instrument = 0;
                        cell.volume = volumeGlide;
                        slide = target - volume;
                    } else {
                        cell.volume = Volume( 0 );
                        volume = 0;
                        slide = target;
                    }
                    sounding = true;
                    continue;
                }
                if ( cell.volume == 0 && std::abs( slide ) >= ticksPerSlide ) {
                    const int perTick = std::min( 4, std::abs( slide ) / ticksPerSlide );
                    cell.volume = ( slide > 0 ? volumeSlideUp : volumeSlideDown ) + perTick;
                    const int change = ( slide > 0 ? 1 : -1 ) * perTick * ticksPerSlide;
                    volume += change;
                    slide -= change;
                }
            }
        }
    }
}

bool IsTied( const XmCell &cell ) { return cell.volume == volumeGlide; }

bool EndsByKeyOff( int instrument ) {
    return instrument == instrumentBass || instrument == instrumentPluck || instrument == instrumentLead ||
           instrument == instrumentEcho || instrument == instrumentTom || instrument == instrumentBell;
}

bool IsFree( const XmCell *cell ) { return cell != nullptr && cell->note == 0 && cell->effect == 0; }

void EndNotesBeforeTheNext( XmModule &module ) {
    for ( int channel = 0; channel < module.channels; channel++ ) {
        int instrument = 0;             // of the channel's last note
        bool sounding = false;
        int sinceNote = 0;              // rows since the channel's last note
        XmCell *previous = nullptr;     // the cells of the row before and the one before that
        XmCell *earlier = nullptr;
        for ( int order : module.orders ) {
            XmPattern &pattern = module.patterns[order];
            for ( int row = 0; row < pattern.rows; row++ ) {
                XmCell &cell = pattern.At( row, channel );
                if ( cell.note >= 1 && cell.note < keyOff && IsTied( cell ) ) {
                    sinceNote = 0;
                } else if ( cell.note >= 1 && cell.note < keyOff ) {
                    if ( sounding && EndsByKeyOff( instrument ) ) {
                        if ( previous->effect == 0 && previous->note != keyOff ) {
                            previous->effect = effectKeyOffAt;
                            previous->param = KeyOffTick( instrument );
                        }
                    } else if ( sounding && sinceNote >= heldRows && IsFree( previous ) ) {
                        const bool twoRows = sinceNote > heldRows && IsFree( earlier );
                        previous->effect = effectVolumeSlide;
                        previous->param = twoRows ? slowFade : fastFade;
                        if ( twoRows ) {
                            earlier->effect = effectVolumeSlide;
                            earlier->param = slowFade;
                        }
                    }
                    if ( cell.instrument != 0 ) {
                        instrument = cell.instrument;
                    }
                    sounding = true;
                    sinceNote = 0;
                } else {
                    if ( cell.note == keyOff && EndsByKeyOff( instrument ) ) {
                        sounding = false;
                    }
                    sinceNote++;
                }
                earlier = previous;
                previous = &cell;
            }
        }
    }
}

// The last beat before the face cuts in and before the credits' drop is a break: every voice
// but the pad falls silent, so the next position's first row lands from a hush. The notes of the break
// keep their rows at volume 0 (which notes start where is left as it was: the player draws the
// pictures' random numbers in that order); what still sounds slides down to silence over the
// break's first two rows (a faster slide steps the volume down hard enough at its first tick
// to click), but for the pad's chord, which goes on, tied and quiet, and swells back within the
// second row after the break: its volume there is the most the volume column holds, so the
// slide up ends where the pad would have been.
const int breakBefore[] = { 3, 16 };    // the positions after a break
const int volumeColumnSlideDown = 0x60; // volume column: down by x a tick
const int volumeColumnSlideUp = 0x70;   // up by x a tick
const int breakFade = 8;                // down a tick over the break's first two rows: 80 in all
const int breakFadeRows = 2;
const int padBreakFade[breakFadeRows] = { 7, 4 };      // the pad from 64 to 9, 17 dB down: it holds the break

void PlaceBreaks( XmModule &module ) {
    for ( int next : breakBefore ) {
        XmPattern &pattern = module.patterns[module.orders[next - 1]];
        XmPattern &after = module.patterns[module.orders[next]];
        const int first = pattern.rows - rowsPerBeat;
        for ( int channel = 0; channel < module.channels; channel++ ) {
            for ( int row = first; row < pattern.rows; row++ ) {
                XmCell &cell = pattern.At( row, channel );
                if ( cell.note >= 1 && cell.note < keyOff ) {
                    cell.volume = Volume( 0 );
                } else if ( row < first + breakFadeRows ) {
                    cell.volume = volumeColumnSlideDown + ( IsPad( channel ) ? padBreakFade[row - first] : breakFade );
                } else {
                    cell.volume = 0;
                }
            }
            if ( IsPad( channel ) ) {
                assert( after.At( 0, channel ).volume == volumeGlide && after.At( 1, channel ).note == 0 );
                after.At( 1, channel ).volume = volumeColumnSlideUp + 0xF;
            }
        }
    }
}

}  // namespace

XmModule MakeSong( const SoundFont &font ) {
    XmModule module;
    module.name = "Orbivolta";
    module.channels = channelCount;
    module.speed = speed;
    module.bpm = bpm;
    module.instruments = MakeInstruments( font );
    // The pluck, the lead, the echo and the percussion channel sit where their samples' panning
    // puts them: their notes' effects end them (see EndNotesBeforeTheNext) and cannot also carry
    // a panning.
    module.instruments[instrumentPluck - 1].sample.panning = panArp;
    module.instruments[instrumentLead - 1].sample.panning = panLead;
    module.instruments[instrumentEcho - 1].sample.panning = panEcho;
    module.instruments[instrumentTom - 1].sample.panning = panPercussion;
    module.instruments[instrumentShaker - 1].sample.panning = panPercussion;
    int position = 0;
    Voicing voicing = { { Note( "A3" ), Note( "C4" ), Note( "E4" ) } };
    for ( const Section &section : sections ) {
        module.patterns.push_back( MakePattern( section, position, voicing ) );
        module.orders.push_back( position );
        position++;
    }
    module.patterns.push_back( MakeCoda() );
    module.orders.push_back( position );
    SlowGreetings( module );
    TiePads( module );
    EndNotesBeforeTheNext( module );
    PlaceBreaks( module );
    return module;
}

XmModule MakeShortSong( const SoundFont &font ) {
    const int positions = songPositions;
    const int rows = 16;
    XmModule module;
    module.name = "Orbivolta short";
    module.channels = 2;
    module.speed = 1;
    module.bpm = bpm;
    module.instruments = MakeInstruments( font );
    // Each position plays the kick on its beats and a bass note a semitone above the last.
    for ( int position = 0; position < positions; position++ ) {
        XmPattern pattern( rows, module.channels );
        for ( int row = 0; row < rows; row += rowsPerBeat ) {
            Hit( pattern, row, 0, instrumentKick, 48 );
        }
        Strike( pattern, 0, 1, Note( "A1" ) + position, instrumentBass, 40 );
        module.patterns.push_back( pattern );
        module.orders.push_back( position );
    }
    return module;
}
