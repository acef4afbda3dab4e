// Loudness and loudness range (ITU-R BS.1770-4, EBU R 128, EBU Tech 3342), and true peak.
#pragma once

#include "renderer/render/KWeighting.h"
#include "renderer/render/TruePeakMeter.h"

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

/** Loudness of a programme (K-weighted mean squares, gated) and its true peak through
    TruePeakMeter, fed in channel-separate blocks.

    The channel names set BS.1770-4's weights for the renderer's files: FL, FR, FC, BL, BR
    and the four heights count 1.0, SL and SR (at +-90 degrees) 1.41, the LFE not at all; an
    input's L and R count 1.0, a mono input M counts 1.0. True peak is read on 4x oversampled
    audio (2x from 96 kHz). Momentary and short-term loudness are read every 100 ms for their
    maxima, short-term loudness also at each whole second. The integrated loudness and the
    loudness range are gated over every 100 ms step's mean square at finish(). Not for the
    audio thread: it allocates when constructed and every 100 ms step adds one value. */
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
    double lastShortTermLoudness() const;
    double stepSum() const;
    void readTruePeaks (LoudnessFigures& result) const;

    static constexpr int momentarySteps = 4;  // 400 ms
    static constexpr int shortTermSteps = 30; // 3 s

    std::unique_ptr<TruePeakMeter> truePeaks; // none when only the loudness is measured
    bool measuresLoudness;
    int numChannels;
    long long framesPerHop, framesPerSecond;
    long long position = 0;
    KWeighting weighting;
    // The weighted channels (the LFE counts nothing) go to the filter in groups of banks of
    // lanes; the lanes past the last channel stay silent and weigh nothing.
    std::vector<int> weightedChannels;
    std::vector<double> laneWeights, laneSums; // sums of squares of the step under way
    std::vector<KWeighting::Bank> banks;
    std::vector<double> frames;       // one group's piece, frame by frame
    std::vector<double> stepEnergies; // weighted mean square of each whole 100 ms step
    LoudnessFigures figures;
};

/** The loudness figures of one meter with the true peaks of another. */
LoudnessFigures withTruePeaks (LoudnessFigures loudness, const LoudnessFigures& peaks);

/** BS.1770-4's weight of a renderer channel by its name (its position). */
double loudnessChannelWeight (const std::string& channelName);
} // namespace hvup::render
