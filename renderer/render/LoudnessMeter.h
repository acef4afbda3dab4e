// Loudness and loudness range (ITU-R BS.1770-4, EBU R 128) with libebur128, and true peak.
#pragma once

#include "renderer/render/TruePeakMeter.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace hvup::render
{
/** What ITU-R BS.1770-4 and EBU R 128 say about one programme (one file). Loudness of
    silence is -infinity. */
struct LoudnessFigures
{
    double integratedLufs = 0.0;
    double rangeLu = 0.0;
    double maxMomentaryLufs = 0.0;
    double maxShortTermLufs = 0.0;
    std::vector<double> truePeakDbtp; // per channel, in the meter's channel order
    double truePeakDbtpOverall = 0.0;
    std::vector<double> shortTermLufsPerSecond; // at the end of each started second
};

/** Loudness of a programme through libebur128 and its true peak through TruePeakMeter, fed
    in channel-separate blocks.

    The channel names set BS.1770-4's weights for the renderer's files: FL, FR, FC, BL, BR
    and the four heights count 1.0, SL and SR (at +-90 degrees) 1.41, the LFE not at all; an
    input's L and R count 1.0, a mono input M counts 1.0. True peak is read on 4x oversampled
    audio (2x from 96 kHz). Momentary and short-term loudness are read every 100 ms for their
    maxima, short-term loudness also at each whole second. Not for the audio thread: it
    allocates when constructed. */
class LoudnessMeter
{
public:
    /** What one meter measures: a bed's loudness and true peak can be measured by two meters
        on two threads. */
    enum class Measures
    {
        loudnessAndTruePeak,
        loudness,
        truePeak
    };

    LoudnessMeter (const std::vector<std::string>& channelNames, unsigned sampleRate, Measures measures = Measures::loudnessAndTruePeak);
    ~LoudnessMeter();
    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    /** channels[c] points to numFrames samples of channel c. */
    void add (const float* const* channels, int numFrames);

    /** The figures for everything added so far. */
    LoudnessFigures finish();

private:
    void addPiece (const float* const* channels, int offset, int numFrames);
    void readMeters();
    double loudnessOfLastSteps (int steps) const;
    void readTruePeaks (LoudnessFigures& result) const;

    static constexpr int momentarySteps = 4;  // 400 ms
    static constexpr int shortTermSteps = 30; // 3 s

    struct State;                             // libebur128's state, whose type has no name to declare here
    std::unique_ptr<State> state;             // none when only the true peak is measured
    std::unique_ptr<TruePeakMeter> truePeaks; // none when only the loudness is measured
    int numChannels;
    long long framesPerHop, framesPerSecond;
    long long position = 0;
    std::vector<float> interleaved;
    std::array<double, shortTermSteps> stepEnergies {}; // weighted mean square of each 100 ms step
    long long stepsRead = 0;
    LoudnessFigures figures;
};

/** The loudness figures of one meter with the true peaks of another. */
LoudnessFigures withTruePeaks (LoudnessFigures loudness, const LoudnessFigures& peaks);

/** The libebur128 channel type (BS.1770-4 position) of a renderer channel name. */
int loudnessChannelType (const std::string& channelName);
} // namespace hvup::render
