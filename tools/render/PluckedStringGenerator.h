#pragma once

#include <cstdint>
#include <vector>

namespace Pyravin::Render
{

/** A guitar-like test signal from plucked-string synthesis: the Karplus-Strong loop (a delay line of one
   period closed through a two-point average) with the Jaffe-Smith extensions: a first-order all-pass for the
    fractional part of the period, so notes are in tune at any rate; a loss factor from the wanted decay time;
    an excitation of low-passed noise with a pick-position comb. Every note is its own string. The noise comes
    from a fixed 32-bit xorshift sequence, so the same arguments give the same samples on every machine. */
class PluckedStringGenerator
{
public:
    struct Note
    {
        double startSeconds = 0.0;
        double frequencyHz = 110.0;
        double amplitude = 1.0;
        /** Time for the string to decay by 60 dB. */
        double decaySeconds = 3.0;
        /** How long the note is held; then the fretting hand damps it (60 dB in releaseSeconds). 0 lets it
            ring out. */
        double durationSeconds = 0.0;
        /** Cut-off of the pick's two low-passes: lower for a duller attack, as under a palm mute. */
        double brightnessHz = 1200.0;
    };

    /** The notes mixed over seconds of signal at sampleRate, then scaled so that the peak is peakLevel. */
    static std::vector<float> render(const std::vector<Note>& notes, double seconds, double sampleRate,
                                     double peakLevel, uint32_t seed = 0x1234567u);

    /** The phrase the tool writes and the tests render: 100 ms of silence, a single low A (110 Hz) held from
        0.1 s, then from 1.0 s an open E-major chord strummed downwards with 15 ms between strings. */
    static std::vector<Note> getTestPhrase();

    /** A ten-second guitar phrase as a DI recording would hold it (peak diPhrasePeak of full scale): plucked
        strings of an E minor arpeggio, power chords with palm-muted chugs between them, a lead line of single
        notes high on the neck, and a last power chord ringing out. */
    static std::vector<Note> getDIPhrase();
    /** The phrase rendered at sampleRate and rounded to 16-bit samples, as the committed test asset holds it
        (`marrowind-render --di-phrase FILE` writes it). */
    static std::vector<float> renderDIPhrase(double sampleRate = 48000.0);
    static constexpr double diPhraseSeconds = 10.0;
    static constexpr double diPhrasePeak = 0.4;
    /** Time for a damped note to fall by 60 dB. */
    static constexpr double releaseSeconds = 0.05;

    /** When the single held note of the test phrase sounds alone. */
    static constexpr double singleNoteStartSeconds = 0.1;
    static constexpr double singleNoteEndSeconds = 1.0;
    static constexpr double singleNoteFrequencyHz = 110.0;
};

} // namespace Pyravin::Render
