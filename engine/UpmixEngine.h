#pragma once

#include "AllpassDiffuser.h"
#include "BinauralRenderer.h"
#include "ButterworthFilter.h"
#include "EnergyTerms.h"
#include "EngineMeters.h"
#include "EnginePath.h"
#include "EngineSettings.h"
#include "OnePoleSmoother.h"
#include "PhaseRotator.h"
#include "SwitchRamp.h"

namespace hvup::engine
{
/** Turns a stereo (or mono) input into the 12-channel 7.1.4 bed plus the direct, ambience
    and LFE stems, sample by sample with no latency, and measures its own output.

    Calling contract: prepare() before anything is processed (the only call that allocates);
    fill settings() and call updateCoefficients() (or applySettings()) before each block;
    process() once per block; read meters() afterwards. Not thread-safe, never locks. */
class UpmixEngine
{
public:
    UpmixEngine();

    /** Blocks of any length follow: the engine works through them in chunks of its own. */
    void prepare (double sampleRate);
    void reset();
    void applySettings (const EngineSettings& newSettings);
    void updateCoefficients();

    /** Bed pointers are in the engine's bed order (BedChannel). Input channels may share memory
        with bed channels 0 and 1: each instant's input is read before any output is written. */
    void process (const float* const* input, int numInputChannels,
                  float* const* bed, int numBedChannels,
                  float* const* directStem, int numDirectStemChannels,
                  float* const* ambienceStem, int numAmbienceStemChannels,
                  float* const* lfeStem, int numLfeStemChannels,
                  int numSamples);

    EngineSettings& settings() { return currentSettings; }
    const EngineSettings& settings() const { return currentSettings; }
    const EngineMeters& meters() const { return currentMeters; }

    /** The instruction set this engine runs on; a path the processor lacks is refused (false).
        Every path gives the same output to the bit. */
    bool setPath (EnginePath newPath)
    {
        if (! enginePathSupported (newPath))
            return false;
        path = newPath;
        return true;
    }
    EnginePath getPath() const { return path; }

    double getSampleRate() const { return sampleRate; }
    bool isPrepared() const { return prepared; }

    static constexpr int numDiffusers = 8;

private:
    // Tests read the inner states through this (tests/engine/EngineInspector.h).
    friend struct UpmixEngineInspector;

    // The pipeline runs over chunks of up to chunkSize samples in stages (feeds, diffusion,
    // shaping, output). A stage with a recursion runs sample by sample in order, so the
    // recursion sees exactly the sequence it would see one sample at a time; the bed's sums,
    // gains and writes run channel by channel over the chunk.
    static constexpr int chunkSize = 64;
    static_assert (chunkSize <= BinauralRenderer::maxChunk);

    /** Per-sample values handed from one stage of the pipeline to the next within a chunk. */
    struct ChunkScratch
    {
        float inL[chunkSize], inR[chunkSize];              // untouched input
        double lowL[chunkSize], lowR[chunkSize];           // LFE band of each input channel
        float aheadL[chunkSize], aheadR[chunkSize];        // the next chunk's input
        double aheadLowL[chunkSize], aheadLowR[chunkSize]; // and its LFE band
        float lfe[chunkSize];
        float directL[chunkSize], directR[chunkSize];     // direct pair
        float ambienceL[chunkSize], ambienceR[chunkSize]; // raw ambience pair
        float ambL[chunkSize], ambR[chunkSize];           // level-scaled ambience
        float heightL[chunkSize], heightR[chunkSize];     // ambience for the height feeds
        float compatibility[chunkSize];
        float surround[chunkSize], rearGain[chunkSize], topFront[chunkSize], topRear[chunkSize], norm[chunkSize];
        float directMid[chunkSize];
        float direct[bedChannelCount][chunkSize];                                    // the direct vector
        float feeds[numDiffusers][chunkSize];                                        // diffused and shaped ambience feeds (sides, rears, heights)
        float ambienceFront[2][chunkSize];                                           // the ambience in the fronts ("Exact" only)
        float zeros[chunkSize] {};                                                   // a component's silent channel
        float full[bedChannelCount][chunkSize];                                      // ambience + direct + LFE
        float reduced[bedChannelCount][chunkSize];                                   // the bed without its excluded components
        float monitored[bedChannelCount][chunkSize];                                 // what a monitor mode other than the bed shows
        float directShare[chunkSize], ambienceShare[chunkSize], lfeShare[chunkSize]; // moved to the stems
        float lfeInDownmix[chunkSize], outputGain[chunkSize];
        float foldL[chunkSize], foldR[chunkSize];       // the ITU fold-down of all but the fronts
        float downmixL[chunkSize], downmixR[chunkSize]; // the ITU downmix
        float earL[chunkSize], earR[chunkSize];         // the headphone render, while it is heard
        float written[chunkSize][bedChannelCount];      // the bed as written, sample by sample
        float unwritten[chunkSize];                     // where channels without a bus go
        EnergyTerms<chunkSize> energyTerms;
        // The last chunk's terms of the height and mid energies, summed during the next chunk's
        // detector recursions so that the two chains overlap (or at the end of the block).
        double heightSquares[bedTopRearRight - bedTopFrontLeft + 1][chunkSize], midSquares[chunkSize];
        int pendingLevelTerms = 0;

        /** The ambience vector's channel: the fronts' share, the diffused feeds, or silence. */
        const float* ambienceRow (int ch) const
        {
            if (ch <= bedRight)
                return ambienceFront[ch];
            return ch >= bedSideLeft ? feeds[ch - bedSideLeft] : zeros;
        }
        /** The LFE vector's channel: only the LFE carries it. */
        const float* lfeRow (int ch) const { return ch == bedLfe ? lfe : zeros; }
    };

    struct BlockAccumulators;
    /** One block's buffers, as checked by process(). */
    struct BlockIo
    {
        const float* const* input = nullptr;
        int inputCount = 0;
        float* const* bed = nullptr;
        int bedCount = 0;
        float* const* directStem = nullptr;
        int directCount = 0;
        float* const* ambienceStem = nullptr;
        int ambienceCount = 0;
        float* const* lfeStem = nullptr;
        bool writeLfeStem = false;
        int numSamples = 0;
    };
    /** Lanes: how the filters that run as quads hold their four lanes (Double4 or Double2x2). */
    template <typename Lanes>
    void renderBlock (const BlockIo& io, BlockAccumulators& acc);
    void renderBlockBaseline (const BlockIo& io, BlockAccumulators& acc);
    void renderBlockAvx2 (const BlockIo& io, BlockAccumulators& acc);
    void renderBlockAvx512 (const BlockIo& io, BlockAccumulators& acc);
    template <typename Lanes>
    struct LowBands;
    template <typename Lanes>
    void filterLowBands (const float* inL, const float* inR, double* lowL, double* lowR, int count);
    void analyseAndExtract (int count, BlockAccumulators& acc);
    /** Adds instants [from, to) of the last chunk's height and mid terms to their sums, in time order. */
    void addLevelTerms (int from, int to, double& height, double& mid) const;
    void renderDirect (int count);
    /** Also runs the LFE band of the next chunk's aheadCount samples (none at a block's end). */
    template <typename Lanes>
    void renderAmbienceFeeds (int count, int aheadCount);
    template <typename Lanes>
    void diffuseAndShape (int count);
    void assembleBed (int count);
    void readInput (const BlockIo& io, int chunkStart, int count, float* inL, float* inR);
    void glideOutputControls (int count);
    void removeExcluded (int count, BlockAccumulators& acc);
    void mixMonitorAndStems (const BlockIo& io, int chunkStart, int count, const float (&bedRows)[bedChannelCount][chunkSize],
                             bool bedShown, BlockAccumulators& acc);
    /** The monitor's values at sample i of the chunk, into the monitored rows; returns the stems' weight. */
    float showMonitor (int i, const float (&bedRows)[bedChannelCount][chunkSize]);
    void writeBed (const BlockIo& io, int chunkStart, int count, const float (&rows)[bedChannelCount][chunkSize],
                   BlockAccumulators& acc);
    /** The energy sums of the chunk's input, downmix, fold-down and written bed. */
    void sumEnergies (int count, BlockAccumulators& acc);
    void finishMeters (const BlockAccumulators& acc, int numSamples);
    /** The two channels that a monitor mode other than the bed shows, as rows of the chunk. */
    struct RowPair
    {
        const float* left;
        const float* right;
    };
    RowPair monitorPair (MonitorMode mode) const;
    void settleSwitches();
    void startMonitorFade();
    /** The 12 output values of a monitor mode at sample i: the bed itself, or two channels and silence. */
    const float* monitoredValues (MonitorMode mode, const float* bedValues, int i, float (&scratchValues)[bedChannelCount]) const;

    EnginePath path = defaultEnginePath();
    double sampleRate = 48000.0;
    bool prepared = false;
    EngineSettings currentSettings;
    EngineMeters currentMeters;

    // Both slopes run all the time, so a change of slope crossfades between two filters whose
    // states are current instead of joining a section with stale state.
    ButterworthFilter lfeLowPass12[2];
    ButterworthFilter lfeLowPass24[2];
    ButterworthFilter verticalHighPass[2];
    ButterworthFilter rearHighCut[2];
    ButterworthFilter heightHighCut[4];
    PhaseRotator lfeRotator;

    // Transient detector: coefficients and envelopes.
    float fastAttack = 1.0f, fastRelease = 1.0f, slowAttack = 1.0f, slowRelease = 1.0f, holdRelease = 1.0f;
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f, transientHold = 0.0f;

    AllpassDiffuser diffusers[numDiffusers];
    BinauralRenderer binaural;

    OnePoleSmoother separation, transientSensitivity, ambienceLevel, surroundLevel, rearLevel,
        offPhaseVertical, onPhaseVertical, directWidth, heightRearLevel, lfeOn, bassSplit, lfeGainDb,
        compatibility, dropVox, verticalLfeExclude, outputGainDb, outputGate, centreGain,
        directTrimDb, ambienceTrimDb, lfeTrimDb, extractionAmount;

    // Switches that change the routing crossfade between the old and the new signal path.
    SwitchRamp lfeSlope24;                                       // weight of the 24 dB/oct LFE band
    SwitchRamp directExclusion, ambienceExclusion, lfeExclusion; // share moved from the bed to its stem
    SwitchRamp downmixLfe;                                       // LFE added to the ITU downmix
    SwitchRamp monitorFade;                                      // weight of incomingMonitor
    MonitorMode shownMonitor = MonitorMode::bed, incomingMonitor = MonitorMode::bed;
    int monitorFadeDelay = 0; // samples the incoming mode is rendered unheard before it fades in
    bool heardSinceReset = false;

    // A settled dB control costs no pow() per sample.
    DecibelGain lfeGain, outputGain, directTrim, ambienceTrim, lfeTrim;

    ChunkScratch scratch;

    // Analysis and QC states.
    float sideRatio = 0.0f;
    double ituMatchState = 100.0;
    double foldMatchState = 100.0;
    double heightRatioState = silentLevelDb;
    double frontCorrelationState = 1.0;
    float downmixErrorState = 0.0f;
    float monoCompatibilityState = 1.0f;
    float inputCorrelation = 1.0f;
};
} // namespace hvup::engine
