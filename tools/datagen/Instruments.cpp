#include "Instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Random.h"

namespace {

const double pi = 3.14159265358979323846;
const double xmBaseRate = 8363.0;               // Hz of a sample played at C-4 with no relative note
// Drums are rendered at 44653 Hz and played at C-4 with relative note 29; on libmikmod's
// renders they then play at that rate (the kick's sweep, measured on a render, runs as
// written). Rendered at half that rate with relative note 17, they played an octave low.
const int drumRelativeNote = 29;
const double drumRate = xmBaseRate * 4.0 * std::pow( 2.0, 5.0 / 12.0 );   // 44653 Hz
const double peakLevel = 0.97;                  // of full scale, for every sample
const double rampSeconds = 0.0025;              // every note starts from zero over this long
// Tonal samples hold this many frames for every frame a plain C-4 cycle would: the mixer steps
// through them frame by frame, picking the nearest, and the finer the steps the less of that
// staircase is heard as a hiss over the whole band.
const int oversampling = 4;
// Fadeouts of the instruments that the song keys off just before their next note: from full
// volume to silence in three ticks, or in five for the bass, whose steps would be heard more.
const int quickFadeout = 11000;
const int bassFadeout = 6554;

// The XM note number of a semitone (0 C .. 11 B) in an octave.
int Note( int octave, int semitone ) { return octave * 12 + semitone + 1; }

// A tonal loop of cycleFrames per period plays C-4 when its relative note is this.
int RelativeNoteForCycle( int cycleFrames ) {
    return 24 + static_cast<int>( std::lround( 12.0 * std::log2( cycleFrames / 128.0 ) ) );
}

// Frames a sample of this relative note plays per second at the given note (49 is C-4).
double PlaybackRate( int relativeNote, int note ) {
    return xmBaseRate * std::pow( 2.0, ( relativeNote + note - 49 ) / 12.0 );
}

// Scales the first frames of a one-shot sample up from zero, over rampSeconds at the highest note.
void RampIn( std::vector<double> &wave, int relativeNote, int highestNote ) {
    const size_t ramp = std::min( wave.size(), static_cast<size_t>( std::ceil( rampSeconds * PlaybackRate( relativeNote, highestNote ) ) ) );
    for ( size_t i = 0; i < ramp; i++ ) {
        wave[i] *= static_cast<double>( i ) / ramp;
    }
}

// Takes the wave's mean out, so that no instrument adds a constant offset to the mix (the
// saturated waves and the pulse are not symmetric about zero).
void RemoveMean( std::vector<double> &wave ) {
    double sum = 0.0;
    for ( double value : wave ) {
        sum += value;
    }
    const double mean = wave.empty() ? 0.0 : sum / wave.size();
    for ( double &value : wave ) {
        value -= mean;
    }
}

double Peak( const std::vector<double> &wave ) {
    double peak = 1e-9;
    for ( double value : wave ) {
        peak = std::max( peak, std::fabs( value ) );
    }
    return peak;
}

// The wave on the 16-bit scale, peak (of the wave's own scale) at peakLevel.
std::vector<int16_t> Normalise( const std::vector<double> &wave, double peak ) {
    std::vector<int16_t> out( wave.size() );
    for ( size_t i = 0; i < wave.size(); i++ ) {
        out[i] = static_cast<int16_t>( std::lround( wave[i] / peak * peakLevel * 32767.0 ) );
    }
    return out;
}

std::vector<int16_t> Normalise( const std::vector<double> &wave ) { return Normalise( wave, Peak( wave ) ); }

// A fourth-order Butterworth low-pass at drumRate (two biquad sections): noise drawn through it
// keeps its body up to the corner and loses 24 dB an octave above it, where a one-pole only
// loses 6 and leaves a steady hiss on top of the mix.
void LowPass( std::vector<double> &wave, double cornerHz ) {
    const double qualities[] = { 0.54119610, 1.30656296 };
    const double w = 2.0 * pi * cornerHz / drumRate;
    for ( double q : qualities ) {
        const double alpha = std::sin( w ) / ( 2.0 * q );
        const double a0 = 1.0 + alpha;
        const double b0 = ( 1.0 - std::cos( w ) ) / 2.0 / a0;
        const double b1 = ( 1.0 - std::cos( w ) ) / a0;
        const double a1 = -2.0 * std::cos( w ) / a0;
        const double a2 = ( 1.0 - alpha ) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for ( double &value : wave ) {
            const double y = b0 * value + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = value;
            y2 = y1;
            y1 = y;
            value = y;
        }
    }
}

// A drum hit of the given length, each frame computed from its time in seconds, and rounded
// off above cornerHz when that is given.
std::vector<int16_t> Hit( double seconds, const std::function<double( double )> &voice, double cornerHz = 0.0 ) {
    std::vector<double> wave( static_cast<size_t>( seconds * drumRate ) );
    for ( size_t i = 0; i < wave.size(); i++ ) {
        wave[i] = voice( i / drumRate );
    }
    if ( cornerHz > 0.0 ) {
        LowPass( wave, cornerHz );
    }
    RemoveMean( wave );
    // A ramp from zero at the start and a short fade at the very end, so that the hit never
    // starts or stops on a step.
    const size_t ramp = std::min<size_t>( static_cast<size_t>( rampSeconds * drumRate ) + 1, wave.size() );
    for ( size_t i = 0; i < ramp; i++ ) {
        wave[i] *= static_cast<double>( i ) / ramp;
    }
    const size_t fade = std::min<size_t>( 256, wave.size() );
    for ( size_t i = 0; i < fade; i++ ) {
        wave[wave.size() - 1 - i] *= static_cast<double>( i ) / fade;
    }
    return Normalise( wave );
}

// White noise through a one-pole high-pass filter: the hiss of hats and cymbals.
class HighPassNoise {
public:
    HighPassNoise( uint32_t seed, double cutoffHz ) : random( seed ), keep( std::exp( -2.0 * pi * cutoffHz / drumRate ) ) {}
    double Next() {
        const double white = random.Signed();
        low = low * keep + white * ( 1.0 - keep );
        return white - low;
    }
    Random random;
    double keep;
    double low = 0.0;
};

// One loop of cycles periods holding every partial given (multiples of the loop's frequency).
struct Partial {
    int     cycles;         // periods of this partial in the loop
    double  amplitude;
    double  phase;          // radians
};
// drive > 0 rounds the wave's peaks off (tanh), so it sounds louder at the same peak level.
std::vector<int16_t> Additive( int frames, const std::vector<Partial> &partials, double drive = 0.0 ) {
    std::vector<double> wave( static_cast<size_t>( frames ), 0.0 );
    for ( const Partial &partial : partials ) {
        const double step = 2.0 * pi * partial.cycles / frames;
        for ( int i = 0; i < frames; i++ ) {
            wave[i] += partial.amplitude * std::sin( step * i + partial.phase );
        }
    }
    if ( drive > 0.0 ) {
        double peak = 1e-9;
        for ( double value : wave ) {
            peak = std::max( peak, std::fabs( value ) );
        }
        for ( double &value : wave ) {
            value = std::tanh( drive * value / peak );
        }
    }
    RemoveMean( wave );
    return Normalise( wave );
}

// Band-limited sawtooth partials for an oscillator that runs `cycles` periods per loop.
void AddSaw( std::vector<Partial> &partials, int cycles, int harmonics, double brightness, double level, Random &random ) {
    for ( int h = 1; h <= harmonics; h++ ) {
        const double rolloff = std::exp( -( h - 1 ) / brightness );
        partials.push_back( { cycles * h, level * rolloff / h, random.Unit() * 2.0 * pi } );
    }
}

XmInstrument Instrument( const char *name, std::vector<int16_t> data ) {
    XmInstrument instrument;
    instrument.name = name;
    instrument.sample.name = name;
    instrument.sample.data = std::move( data );
    return instrument;
}

XmInstrument Drum( const char *name, std::vector<int16_t> data, bool eightBit ) {
    XmInstrument instrument = Instrument( name, std::move( data ) );
    instrument.sample.relativeNote = drumRelativeNote;
    instrument.sample.sixteenBit = !eightBit;
    return instrument;
}

// A looped tonal sample tuned so that every note plays its own pitch. The loop is preceded by
// a copy of its first frames rising from zero, long enough to last rampSeconds even at the
// highest note given; the loop then goes on where that copy ended.
XmInstrument Tonal( const char *name, const std::vector<int16_t> &loop, int cycleFrames, int highestNote ) {
    const int relativeNote = RelativeNoteForCycle( cycleFrames );
    const size_t length = loop.size();
    const size_t ramp = static_cast<size_t>( std::ceil( rampSeconds * PlaybackRate( relativeNote, highestNote ) ) );
    std::vector<int16_t> data;
    for ( size_t i = 0; i < ramp; i++ ) {
        data.push_back( static_cast<int16_t>( std::lround( loop[i % length] * static_cast<double>( i ) / ramp ) ) );
    }
    for ( size_t i = 0; i < length; i++ ) {
        data.push_back( loop[( ramp + i ) % length] );
    }
    XmInstrument instrument = Instrument( name, std::move( data ) );
    instrument.sample.relativeNote = relativeNote;
    instrument.sample.loopStart = static_cast<int>( ramp );
    instrument.sample.loopLength = static_cast<int>( length );
    return instrument;
}

// Kick: a sine falling from 180 Hz to 50 Hz within a quarter of a second, saturated so that
// its harmonics carry it on small speakers, and a short click of 2-4 kHz at the start.
XmInstrument MakeKick() {
    HighPassNoise noise( 11, 2000.0 );
    double phase = 0.0;
    double clickPhase = 0.0;
    return Drum( "kick", Hit( 0.24, [&]( double t ) {
        const double frequency = 50.0 + 130.0 * std::exp( -t / 0.03 );
        phase += 2.0 * pi * frequency / drumRate;
        clickPhase += 2.0 * pi * 3000.0 / drumRate;
        const double body = std::sin( phase ) * std::exp( -t / 0.09 );
        const double click = ( std::sin( clickPhase ) * 0.8 + noise.Next() * 0.15 ) * std::exp( -t / 0.006 );
        return std::tanh( 3.2 * body ) + click;
    } ), false );
}

const double snareWiresTop = 5000.0;    // Hz, the one-pole corners of the snare's noises
const double snareCrackTop = 6000.0;
const double snareTop = 7000.0;         // Hz, the whole hit's corner: the clip's harmonics cut

// Snare: two falling tones for the shell, a band of noise for the wires and a short crack of
// bright noise on the stick's hit.
XmInstrument MakeSnare() {
    HighPassNoise noise( 23, 1200.0 );
    HighPassNoise crack( 25, 2500.0 );
    double phaseA = 0.0;
    double phaseB = 0.0;
    double wiresLow = 0.0;
    double crackLow = 0.0;
    const double wiresKeep = 1.0 - std::exp( -2.0 * pi * snareWiresTop / drumRate );
    const double crackKeep = 1.0 - std::exp( -2.0 * pi * snareCrackTop / drumRate );
    return Drum( "snare", Hit( 0.32, [&]( double t ) {
        const double drop = 1.0 + 0.4 * std::exp( -t / 0.012 );
        phaseA += 2.0 * pi * 185.0 * drop / drumRate;
        phaseB += 2.0 * pi * 330.0 * drop / drumRate;
        const double shell = ( std::sin( phaseA ) * 0.7 + std::sin( phaseB ) * 0.35 ) * std::exp( -t / 0.055 );
        // the wires' noise and the crack rounded off above a few kHz, so that they rattle and
        // snap in the range the ear hears best instead of hissing above it
        wiresLow += ( noise.Next() - wiresLow ) * wiresKeep;
        crackLow += ( crack.Next() - crackLow ) * crackKeep;
        const double wires = wiresLow * 1.9 * std::exp( -t / 0.12 );
        const double stick = crackLow * 1.6 * std::exp( -t / 0.008 );
        return std::tanh( 1.4 * ( shell + wires + stick ) );
    }, snareTop ), false );
}

// Hats: bright noise with a metallic ring of four sines; closed is short, open long. They
// are kept 1.4 dB below full scale, in 16 bits, so that they sit under the mix instead of
// hissing over it.
const double hatTop = 10000.0;          // Hz, the hats' and the crash's corner
XmInstrument MakeHat( const char *name, uint32_t seed, double decay, double seconds ) {
    HighPassNoise noise( seed, 7000.0 );
    const double ring[] = { 3540.0, 5211.0, 6327.0, 8402.0 };
    XmInstrument hat = Drum( name, Hit( seconds, [&]( double t ) {
        double metal = 0.0;
        for ( double frequency : ring ) {
            metal += std::sin( 2.0 * pi * frequency * t ) * 0.1;
        }
        return ( noise.Next() + metal ) * std::exp( -t / decay );
    }, hatTop ), false );
    for ( int16_t &value : hat.sample.data ) {
        value = static_cast<int16_t>( std::lround( value * 0.85 ) );
    }
    return hat;
}

// Crash: a long wash of noise over an inharmonic shimmer.
XmInstrument MakeCrash() {
    HighPassNoise noise( 37, 4000.0 );
    const double shimmer[] = { 2870.0, 4390.0, 5930.0, 7210.0, 9650.0 };
    return Drum( "crash", Hit( 1.8, [&]( double t ) {
        double ring = 0.0;
        for ( double frequency : shimmer ) {
            ring += std::sin( 2.0 * pi * frequency * t + frequency ) * 0.12;
        }
        return noise.Next() * std::exp( -t / 0.5 ) + ring * std::exp( -t / 0.8 );
    }, hatTop ), false );
}

// Bass: a warm sawtooth with a strong fundamental; a plucked attack from the envelope.
XmInstrument MakeBass() {
    const int cycle = 512 * oversampling;
    Random random( 41 );
    std::vector<Partial> partials = { { 1, 0.9, 0.0 } };
    AddSaw( partials, 1, 24, 7.0, 1.0, random );
    XmInstrument bass = Tonal( "bass", Additive( cycle, partials, 2.4 ), cycle, Note( 4, 0 ) );
    bass.volumeEnvelope.points = { { 0, 64 }, { 4, 50 }, { 24, 38 }, { 60, 34 } };
    bass.volumeEnvelope.sustain = 3;
    bass.fadeout = bassFadeout;
    return bass;
}

// Pad: three sawtooths a few cents apart in one long loop, slow to rise and to fade; their
// partials fall off gently, up to the highest that stays under 20 kHz on the pad's top notes.
const int padHarmonics = 16;
const double padBrightness = 120.0;
const double padFundamental = 0.08;         // of each sawtooth's first partial
const double padDrive = 2.8;                // a soft clip that leaves the sawtooths' edges sloped
XmInstrument MakePad() {
    const int cycle = 128 * oversampling;
    const int periods = 128;                    // loop periods; one of them is 13.5 cents
    Random random( 53 );
    std::vector<Partial> partials;
    AddSaw( partials, periods - 1, padHarmonics, padBrightness, 1.0, random );
    AddSaw( partials, periods, padHarmonics, padBrightness, 1.0, random );
    AddSaw( partials, periods + 1, padHarmonics, padBrightness, 1.0, random );
    // The three fundamentals held back: the bass gives the chord its root, and the pad's weight
    // moves up from the low mids, where three voices of it muddied the mix, to its harmonics.
    for ( Partial &partial : partials ) {
        if ( partial.cycles < periods + 2 ) {
            partial.amplitude *= padFundamental;
        }
    }
    XmInstrument pad = Tonal( "pad", Additive( cycle * periods, partials, padDrive ), cycle, Note( 5, 0 ) );
    // Flat: a chord tied to the next restarts the envelope, which must not move then. The song
    // swells the first chord in with a volume slide instead.
    pad.volumeEnvelope.points = { { 0, 52 }, { 1, 52 } };
    pad.volumeEnvelope.sustain = 1;
    pad.fadeout = 700;
    pad.vibratoSweep = 40;
    pad.vibratoDepth = 2;
    pad.vibratoRate = 6;
    return pad;
}

// Pluck: a plucked string (Karplus-Strong): a burst of noise circulating in a delay line of one
// period, each pass averaged with its neighbour so that the high partials die first. Bright on
// the attack and mellow as it rings; one-shot, long enough for two rows at its highest note.
const double pluckDrive = 2.5;
XmInstrument MakePluck() {
    const int cycle = 64;
    const int relativeNote = RelativeNoteForCycle( cycle );
    const double seconds = 1.4;                 // at C-4
    const double damping = 0.996;               // of the level kept each pass
    Random random( 59 );
    std::vector<double> line( cycle );
    for ( double &value : line ) {
        value = random.Signed();
    }
    std::vector<double> wave( static_cast<size_t>( seconds * PlaybackRate( relativeNote, Note( 4, 0 ) ) ) );
    for ( size_t i = 0; i < wave.size(); i++ ) {
        const size_t at = i % cycle;
        wave[i] = line[at];
        line[at] = damping * 0.5 * ( line[at] + line[( at + 1 ) % cycle] );
    }
    RemoveMean( wave );
    // Driven into a soft clip: the burst of the attack is rounded off, so the string rings
    // louder against it at the same peak and the arpeggios carry over the pads.
    const double burst = Peak( wave );
    for ( double &value : wave ) {
        value = std::tanh( pluckDrive * value / burst );
    }
    RemoveMean( wave );
    // Scaled by its peak before the ramp, which the ramp would otherwise steepen: the string's
    // loudest frames lie within it.
    const double peak = Peak( wave );
    RampIn( wave, relativeNote, Note( 7, 0 ) );
    const size_t fade = 512;
    for ( size_t i = 0; i < fade; i++ ) {
        wave[wave.size() - 1 - i] *= static_cast<double>( i ) / fade;
    }
    XmInstrument pluck = Instrument( "pluck", Normalise( wave, peak ) );
    pluck.sample.relativeNote = relativeNote;
    pluck.volumeEnvelope.points = { { 0, 64 }, { 6, 52 }, { 30, 30 }, { 60, 16 } };
    pluck.fadeout = quickFadeout;
    return pluck;
}

// Lead: two sawtooths and a square, slightly detuned, with a delayed vibrato.
XmInstrument MakeLead() {
    const int cycle = 64 * oversampling;
    const int periods = 128;
    Random random( 67 );
    std::vector<Partial> partials;
    AddSaw( partials, periods, 20, 20.0, 1.0, random );
    AddSaw( partials, periods + 1, 20, 20.0, 0.7, random );
    for ( int h = 1; h <= 17; h += 2 ) {
        partials.push_back( { periods * h, 0.5 / h, 0.0 } );
    }
    XmInstrument lead = Tonal( "lead", Additive( cycle * periods, partials, 2.6 ), cycle, Note( 7, 0 ) );
    lead.volumeEnvelope.points = { { 0, 0 }, { 2, 64 }, { 14, 50 } };
    lead.volumeEnvelope.sustain = 2;
    lead.fadeout = quickFadeout;
    lead.vibratoSweep = 24;
    lead.vibratoDepth = 6;
    lead.vibratoRate = 12;
    return lead;
}

// Bell: a struck tone of a fundamental, its octave and a high inharmonic partial, no loop.
XmInstrument MakeBell() {
    const int cycle = 64 * oversampling;
    const double rate = xmBaseRate * std::pow( 2.0, RelativeNoteForCycle( cycle ) / 12.0 );
    const double fundamental = rate / cycle;
    const double seconds = 1.6;
    std::vector<double> wave( static_cast<size_t>( seconds * rate ) );
    for ( size_t i = 0; i < wave.size(); i++ ) {
        const double t = i / rate;
        const double f = 2.0 * pi * fundamental * t;
        wave[i] = ( std::sin( f ) * std::exp( -t / 0.7 ) + 0.45 * std::sin( 2.0 * f ) * std::exp( -t / 0.35 ) +
                    0.25 * std::sin( 4.07 * f ) * std::exp( -t / 0.12 ) + 0.12 * std::sin( 6.8 * f ) * std::exp( -t / 0.05 ) );
    }
    RemoveMean( wave );
    RampIn( wave, RelativeNoteForCycle( cycle ), Note( 7, 2 ) );
    const size_t fade = 512;
    for ( size_t i = 0; i < fade; i++ ) {
        wave[wave.size() - 1 - i] *= static_cast<double>( i ) / fade;
    }
    XmInstrument bell = Instrument( "bell", Normalise( wave ) );
    bell.sample.relativeNote = RelativeNoteForCycle( cycle );
    return bell;
}

// Riser: a loop of soft noise; the patterns slide its pitch up and raise its volume.
XmInstrument MakeRiser() {
    Random random( 79 );
    std::vector<double> wave( 16384 );
    // Drawn twice through a one-pole low-pass, so that it stays a soft rush as its pitch
    // climbs instead of turning into a hiss; in 16 bits, so that it carries no grain of its own.
    double low = 0.0;
    double lower = 0.0;
    for ( double &value : wave ) {
        low = low * 0.6 + random.Signed() * 0.4;
        lower = lower * 0.6 + low * 0.4;
        value = lower;
    }
    RemoveMean( wave );
    RampIn( wave, 12, Note( 4, 0 ) );
    XmInstrument riser = Instrument( "riser", Normalise( wave ) );
    riser.sample.loopLength = static_cast<int>( riser.sample.data.size() );
    riser.sample.relativeNote = 12;
    riser.volumeEnvelope.points = { { 0, 64 }, { 10, 64 } };
    riser.volumeEnvelope.sustain = 1;
    riser.fadeout = 3000;
    return riser;
}

// Tom: a sine falling by a fifth over its first 50 ms with a touch of noise for the skin; the
// song plays it at C-4 and lower notes for the high, middle and low toms.
XmInstrument MakeTom() {
    HighPassNoise noise( 83, 900.0 );
    double phase = 0.0;
    XmInstrument tom = Drum( "tom", Hit( 0.42, [&]( double t ) {
        const double frequency = 190.0 * ( 1.0 + 0.5 * std::exp( -t / 0.05 ) );
        phase += 2.0 * pi * frequency / drumRate;
        const double skin = noise.Next() * 0.35 * std::exp( -t / 0.02 );
        return std::tanh( 1.6 * ( std::sin( phase ) * std::exp( -t / 0.16 ) + skin ) );
    } ), false );
    // Held until the key-off before the next tom, then faded out within a few ticks.
    tom.volumeEnvelope.points = { { 0, 64 }, { 1, 64 } };
    tom.volumeEnvelope.sustain = 1;
    tom.fadeout = quickFadeout;
    return tom;
}

// Shaker: a band of noise between about 5 and 11 kHz that swells in over 6 ms and dies within 60.
const double shakerTop = 8000.0;        // Hz
XmInstrument MakeShaker() {
    HighPassNoise noise( 89, 5000.0 );
    double low = 0.0;
    const double keep = 1.0 - std::exp( -2.0 * pi * 11000.0 / drumRate );
    XmInstrument shaker = Drum( "shaker", Hit( 0.09, [&]( double t ) {
        low += ( noise.Next() - low ) * keep;
        return low * ( t < 0.006 ? t / 0.006 : std::exp( -( t - 0.006 ) / 0.025 ) );
    }, shakerTop ), false );
    return shaker;
}

}  // namespace

std::vector<XmInstrument> MakeInstruments() {
    std::vector<XmInstrument> instruments = {
        MakeKick(),
        MakeSnare(),
        MakeHat( "closed hat", 29, 0.016, 0.09 ),
        MakeHat( "open hat", 31, 0.10, 0.45 ),
        MakeCrash(),
        MakeBass(),
        MakePad(),
        MakePluck(),
        MakeLead(),
        MakeBell(),
        MakeRiser(),
        MakeLead(),
        MakeTom(),
        MakeShaker(),
    };
    XmInstrument &echo = instruments[instrumentEcho - 1];
    echo.name = "echo";
    echo.sample.name = "echo";
    return instruments;
}
