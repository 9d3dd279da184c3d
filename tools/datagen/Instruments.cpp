#include "Instruments.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Random.h"

namespace {

const double pi = 3.14159265358979323846;
const double xmBaseRate = 8363.0;               // Hz of a sample played at C-4 with no relative note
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
        out[i] = static_cast<int16_t>( std::lround( std::max( -1.0, std::min( 1.0, wave[i] / peak * peakLevel ) ) * 32767.0 ) );
    }
    return out;
}

std::vector<int16_t> Normalise( const std::vector<double> &wave ) { return Normalise( wave, Peak( wave ) ); }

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

// Instruments taken from the sound font: one sample each, from the zone that plays the given key
// of a preset. The mixer picks the nearest frame, so each is stored at a rate where, at its
// lowest note, no frame is held for longer than one frame of the mixer's output; and it is
// band-limited so that at its highest note nothing lies above what that output can carry.
const double mixerRate = 44100.0;               // Hz, the output the mixer steps through the frames for
const double highestHeard = 20000.0;            // Hz, the band kept at the instrument's highest note
const int sincTaps = 32;                        // frames each side of the resampling kernel, at the source's rate
const double snareTop = 9000.0;                 // Hz, where the snare is rounded off
const double cymbalTop = 16000.0;               // Hz, where the hats and the crash are rounded off
const double fadeShare = 0.25;                  // of a one-shot's frames, faded out at its end

struct FontVoice {
    int     bank;               // 128: the drum kits
    int     preset;
    int     key;                // MIDI key whose zone is taken
    int     lowestNote;         // XM notes the song plays it at (49 is C-4)
    int     highestNote;
    double  seconds;            // of the recording kept at most (a loop ending later is dropped)
    bool    drum;               // played at C-4 for the key's own sound, else every note its pitch
    double  top = highestHeard; // Hz, the recording rounded off above this
    double  drive = 0.0;        // > 0: the peaks rounded off (tanh), louder at the same peak level
    double  bottom = 0.0;       // Hz at the lowest note, > 0: the rumble below this taken out
    double  shelf = 0.0;        // dB, < 0: what lies above shelfHz turned down by this much
    double  middle = 0.0;       // dB, < 0: what lies about middleHz turned down by this much
};

const double shelfHz = 3000.0;                  // Hz, the corner of the voices' high shelf
const double middleHz = 700.0;                  // Hz, the middle of the voices' mid cut
const double middleQ = 0.9;                     // its width: about an octave and a half at half its depth

// A biquad's coefficients, divided by a0.
struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The wave drawn through the biquad (direct form I).
void Filter( std::vector<double> &wave, const Biquad &q ) {
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for ( double &value : wave ) {
        const double y = q.b0 * value + q.b1 * x1 + q.b2 * x2 - q.a1 * y1 - q.a2 * y2;
        x2 = x1;
        x1 = value;
        y2 = y1;
        y1 = y;
        value = y;
    }
}

// A second-order Butterworth high-pass at the given rate: what lies below the corner loses 12 dB
// an octave.
void HighPass( std::vector<double> &wave, double cornerHz, double rate ) {
    const double w = 2.0 * pi * cornerHz / rate;
    const double alpha = std::sin( w ) / std::sqrt( 2.0 );
    const double a0 = 1.0 + alpha;
    const double b0 = ( 1.0 + std::cos( w ) ) / 2.0 / a0;
    Filter( wave, { b0, -2.0 * b0, b0, -2.0 * std::cos( w ) / a0, ( 1.0 - alpha ) / a0 } );
}

// A second-order high shelf (slope 1) at the given rate: what lies well above the corner is scaled
// by gainDb, what lies well below it is left as it is.
void HighShelf( std::vector<double> &wave, double cornerHz, double gainDb, double rate ) {
    const double a = std::pow( 10.0, gainDb / 40.0 );
    const double w = 2.0 * pi * cornerHz / rate;
    const double cw = std::cos( w );
    const double alpha = std::sin( w ) / std::sqrt( 2.0 );
    const double root = 2.0 * std::sqrt( a ) * alpha;
    const double a0 = ( a + 1.0 ) - ( a - 1.0 ) * cw + root;
    Filter( wave, { a * ( ( a + 1.0 ) + ( a - 1.0 ) * cw + root ) / a0, -2.0 * a * ( ( a - 1.0 ) + ( a + 1.0 ) * cw ) / a0,
                    a * ( ( a + 1.0 ) + ( a - 1.0 ) * cw - root ) / a0, 2.0 * ( ( a - 1.0 ) - ( a + 1.0 ) * cw ) / a0,
                    ( ( a + 1.0 ) - ( a - 1.0 ) * cw - root ) / a0 } );
}

// A second-order peaking filter at the given rate: what lies about the centre is scaled by gainDb,
// what lies an octave or more from it nearly left as it is.
void Peaking( std::vector<double> &wave, double centreHz, double gainDb, double rate ) {
    const double a = std::pow( 10.0, gainDb / 40.0 );
    const double w = 2.0 * pi * centreHz / rate;
    const double alpha = std::sin( w ) / ( 2.0 * middleQ );
    const double a0 = 1.0 + alpha / a;
    Filter( wave, { ( 1.0 + alpha * a ) / a0, -2.0 * std::cos( w ) / a0, ( 1.0 - alpha * a ) / a0, -2.0 * std::cos( w ) / a0,
                    ( 1.0 - alpha / a ) / a0 } );
}

// The frame of a recording at a position, zero outside it, or wrapping into its loop past the loop's end.
double FrameAt( const std::vector<double> &frames, int64_t at, int64_t loopStart, int64_t loopEnd ) {
    if ( loopEnd > loopStart && at >= loopEnd ) {
        at = loopStart + ( at - loopStart ) % ( loopEnd - loopStart );
    }
    return at >= 0 && at < static_cast<int64_t>( frames.size() ) ? frames[static_cast<size_t>( at )] : 0.0;
}

// The recording at ratio times its rate, `count` frames, band-limited to cutoff (a fraction of the
// source's Nyquist frequency) by a Blackman-windowed sinc.
std::vector<double> Resample( const std::vector<double> &frames, double ratio, double cutoff, size_t count, int64_t loopStart,
                              int64_t loopEnd ) {
    const double band = std::min( cutoff, ratio );
    const double reach = sincTaps / band;       // source frames each side
    std::vector<double> out( count );
    for ( size_t i = 0; i < count; i++ ) {
        const double at = i / ratio;
        const int64_t first = static_cast<int64_t>( std::ceil( at - reach ) );
        const int64_t last = static_cast<int64_t>( std::floor( at + reach ) );
        double sum = 0.0;
        for ( int64_t f = first; f <= last; f++ ) {
            const double x = at - f;
            const double window = 0.42 + 0.5 * std::cos( pi * x / reach ) + 0.08 * std::cos( 2.0 * pi * x / reach );
            const double sinc = x == 0.0 ? 1.0 : std::sin( pi * band * x ) / ( pi * band * x );
            sum += FrameAt( frames, f, loopStart, loopEnd ) * band * sinc * window;
        }
        out[i] = sum;
    }
    return out;
}

XmInstrument Sampled( const char *name, const SoundFont &font, const FontVoice &voice ) {
    SoundFontSample sample;
    std::string error;
    if ( !font.Find( voice.bank, voice.preset, voice.key, 100, sample, error ) ) {
        throw std::runtime_error( std::string( name ) + ": " + error );
    }
    // The MIDI key an XM note sounds at: C-4 (49) is middle C (60); a drum sounds its own key at C-4.
    const double shift = voice.drum ? voice.key - 60 : 0;
    auto keyOf = [&]( int note ) { return note + 11 + shift; };
    const double lowestStep = std::pow( 2.0, ( keyOf( voice.lowestNote ) - sample.rootKey ) / 12.0 );
    const double highestStep = std::pow( 2.0, ( keyOf( voice.highestNote ) - sample.rootKey ) / 12.0 );
    double ratio = std::max( 1.0, mixerRate / ( sample.rate * lowestStep ) );
    const double cutoff = std::min( 1.0, std::min( voice.top, highestHeard / highestStep ) / ( sample.rate / 2.0 ) );
    std::vector<double> frames( sample.frames.begin(), sample.frames.end() );
    int64_t loopStart = sample.looped ? sample.loopStart : 0;
    int64_t loopEnd = sample.looped ? sample.loopEnd : 0;
    const double kept = voice.seconds * sample.rate;
    if ( loopEnd > kept ) {
        loopStart = loopEnd = 0;
    }
    size_t count;
    if ( loopEnd > loopStart ) {
        // A whole number of frames to the loop, so that it joins up without a step.
        const double loopFrames = std::round( ( loopEnd - loopStart ) * ratio );
        ratio = loopFrames / ( loopEnd - loopStart );
        count = static_cast<size_t>( std::lround( loopStart * ratio + loopFrames ) );
    } else {
        count = static_cast<size_t>( std::min<double>( kept, frames.size() ) * ratio );
    }
    std::vector<double> wave = Resample( frames, ratio, cutoff, count, loopStart, loopEnd );
    const double rate = sample.rate * ratio;
    if ( voice.drive > 0.0 ) {
        const double before = Peak( wave );
        for ( double &value : wave ) {
            value = std::tanh( voice.drive * value / before );
        }
    }
    // After the soft clip, which would bring back some of what lies below the corner. The wave
    // plays at rate times the step of its lowest note there, so the corner is scaled to land
    // at voice.bottom Hz at that note (and higher at the notes above it).
    if ( voice.bottom > 0.0 ) {
        HighPass( wave, voice.bottom / lowestStep, rate );
    }
    RemoveMean( wave );
    // The level is set by the peak before the shelf, so that turning the top down makes it quieter.
    const double peak = Peak( wave );
    if ( voice.shelf < 0.0 ) {
        // At shelfHz midway (in pitch) between the lowest and highest notes.
        HighShelf( wave, shelfHz / std::sqrt( lowestStep * highestStep ), voice.shelf, rate );
    }
    if ( voice.middle < 0.0 ) {
        Peaking( wave, middleHz / std::sqrt( lowestStep * highestStep ), voice.middle, rate );
    }
    // How much of each frame is kept: rising from zero at the start and, for a one-shot, a half
    // cosine at its end, so that a trimmed recording dies away instead of stopping.
    std::vector<double> envelope( wave.size(), 1.0 );
    const size_t ramp = std::min( wave.size(), static_cast<size_t>( std::ceil( rampSeconds * rate * highestStep ) ) );
    for ( size_t i = 0; i < ramp; i++ ) {
        envelope[i] = static_cast<double>( i ) / ramp;
    }
    if ( loopEnd <= loopStart ) {
        const size_t fade = static_cast<size_t>( fadeShare * wave.size() );
        for ( size_t i = 0; i < fade; i++ ) {
            envelope[wave.size() - 1 - i] *= 0.5 - 0.5 * std::cos( pi * i / fade );
        }
    }
    for ( size_t i = 0; i < wave.size(); i++ ) {
        wave[i] *= envelope[i];
    }
    // The ramp and the fade leave a mean of their own; it is taken out in their shape, so the
    // sample still starts and ends at zero. A looped sample is centred over its loop, which
    // plays on for as long as the note is held and stays seamless (its frames all move alike).
    const size_t loopFrom = loopEnd > loopStart ? static_cast<size_t>( std::lround( loopStart * ratio ) ) : 0;
    double sum = 0.0;
    double weight = 0.0;
    for ( size_t i = loopFrom; i < wave.size(); i++ ) {
        sum += wave[i];
        weight += envelope[i];
    }
    const double mean = weight > 0.0 ? sum / weight : 0.0;
    for ( size_t i = 0; i < wave.size(); i++ ) {
        wave[i] -= mean * envelope[i];
    }
    // Tuned so that a note plays at rate times its step from the root (relative note and finetune).
    const double tuning = 12.0 * std::log2( rate / xmBaseRate ) + 60.0 - sample.rootKey + shift;
    const int relativeNote = static_cast<int>( std::lround( tuning ) );
    XmInstrument instrument = Instrument( name, Normalise( wave, peak ) );
    instrument.sample.relativeNote = relativeNote;
    instrument.sample.finetune = std::max( -128, std::min( 127, static_cast<int>( std::lround( ( tuning - relativeNote ) * 128.0 ) ) ) );
    if ( loopEnd > loopStart ) {
        instrument.sample.loopStart = static_cast<int>( loopFrom );
        instrument.sample.loopLength = static_cast<int>( wave.size() ) - instrument.sample.loopStart;
    }
    return instrument;
}

// Lead: two sawtooths and a square, slightly detuned, with a delayed vibrato. Its envelope
// swells in over four ticks: the player steps a voice's volume once a tick, and a louder
// step on a waveform this bright stands out of the mix as a click.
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
    lead.volumeEnvelope.points = { { 0, 0 }, { 4, 64 }, { 16, 50 } };
    lead.volumeEnvelope.sustain = 2;
    lead.fadeout = quickFadeout;
    lead.vibratoSweep = 24;
    lead.vibratoDepth = 6;
    lead.vibratoRate = 12;
    return lead;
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

// The sampled instruments the song keys off or holds: a flat envelope held until the key-off, then
// the fadeout; the bell's recording rings on in its loop, so its envelope lets it die away.
void Hold( XmInstrument &instrument, int fadeout ) {
    instrument.volumeEnvelope.points = { { 0, 64 }, { 1, 64 } };
    instrument.volumeEnvelope.sustain = 1;
    instrument.fadeout = fadeout;
}

}  // namespace

std::vector<XmInstrument> MakeInstruments( const SoundFont &font ) {
    const int c4 = Note( 4, 0 );
    std::vector<XmInstrument> instruments = {
        Sampled( "kick", font, { 128, 16, 35, c4, c4, 0.23, true, highestHeard, 2.0, 37.0 } ),
        Sampled( "snare", font, { 128, 16, 38, c4, c4, 0.4, true, snareTop, 4.0, 0.0, -4.0 } ),
        Sampled( "closed hat", font, { 128, 0, 42, c4, c4, 0.2, true, cymbalTop, 2.0, 0.0, 0.0 } ),
        Sampled( "open hat", font, { 128, 0, 46, c4, c4, 0.5, true, cymbalTop, 2.0, 0.0, 0.0 } ),
        Sampled( "crash", font, { 128, 0, 49, c4, c4, 2.2, true, cymbalTop, 0.0, 0.0, 0.0 } ),
        Sampled( "bass", font, { 0, 33, 38, Note( 1, 4 ), Note( 4, 0 ), 1.6, false, highestHeard, 5.0, 32.0 } ),
        Sampled( "pad", font, { 0, 48, 60, Note( 3, 4 ), Note( 5, 7 ), 3.0, false, highestHeard, 3.5, 0.0, -2.0, -3.0 } ),
        Sampled( "pluck", font, { 0, 2, 72, Note( 4, 4 ), Note( 7, 0 ), 1.0, false, highestHeard, 3.5, 0.0, -5.0 } ),
        MakeLead(),
        Sampled( "bell", font, { 0, 8, 81, Note( 4, 9 ), Note( 7, 2 ), 1.0, false, highestHeard, 0.0, 0.0, -5.0 } ),
        MakeRiser(),
        MakeLead(),
        Sampled( "tom", font, { 128, 0, 50, Note( 3, 5 ), c4, 0.6, true, highestHeard, 3.0, 38.0 } ),
        Sampled( "shaker", font, { 128, 0, 70, c4, c4, 0.1, true, cymbalTop, 2.5, 0.0, 0.0 } ),
    };
    Hold( instruments[instrumentBass - 1], bassFadeout );
    Hold( instruments[instrumentPad - 1], 700 );
    Hold( instruments[instrumentPluck - 1], quickFadeout );
    Hold( instruments[instrumentTom - 1], quickFadeout );
    XmInstrument &bell = instruments[instrumentBell - 1];
    bell.volumeEnvelope.points = { { 0, 64 }, { 10, 48 }, { 40, 24 }, { 80, 10 }, { 140, 0 } };
    bell.fadeout = quickFadeout;
    XmInstrument &echo = instruments[instrumentEcho - 1];
    echo.name = "echo";
    echo.sample.name = "echo";
    return instruments;
}
