// One render: an input through a fresh processor in host-sized blocks, into its files, measured
// and, when asked, normalised.
#pragma once

#include "renderer/output/AdmMaster.h"
#include "renderer/output/ExtensibleWavWriter.h"
#include "renderer/render/LoudnessMeter.h"
#include "renderer/render/Normalisation.h"
#include "renderer/render/ParameterSettings.h"
#include "renderer/render/QcReport.h"
#include "renderer/render/ReferenceNull.h"

#include <atomic>
#include <optional>

namespace hvup::render
{
/** The files one render writes. */
struct RenderTargets
{
    juce::File bed; // the 7.1.4 bed, or the stereo monitor render
    bool stems = false;
    bool stemObjects = false; // the stems are objects in the bed's ADM master, not files of their own
    juce::File direct, ambience, lfe;
};

/** --adm: the bed is written as an ADM BWF master; --adm-profile atmos: one for the stores. */
struct AdmRequest
{
    StemObjectPositions positions; // where the stems play when they are objects in the master
    AdmProfile profile = AdmProfile::bs2076;
};

/** One stem of a mix, rendered by a processor of its own with its role's settings: its bed adds
    to the master's bed; in an ADM master a role with objects adds its direct and ambience pairs
    as objects (`objects`, named after the stem) and keeps only the rest in the bed. */
struct MixStem
{
    juce::File file;
    juce::String role;
    ParameterValues parameterValues;
    std::optional<StemObjectGroup> objects;
};

/** One input and everything needed to render it on its own. */
struct RenderRequest
{
    juce::File input; // ignored for the demo and for a mix's stems
    bool demo = false;
    std::vector<MixStem> mixStems; // a mix's stems in place of the one input (the song is `mixName`)
    juce::String mixName;
    int stemThreads = 1;  // the stems rendered at once
    juce::File reference; // --reference: the stereo master the stems' sum is compared with
    RenderTargets targets;
    SampleFormat format = SampleFormat::int24;
    bool force = false;
    ParameterValues parameterValues;
    engine::MonitorMode monitor = engine::MonitorMode::bed; // the bed is 12 channels; other modes a stereo file
    std::optional<NormalisationRequest> normalisation;      // --loudness-target: measure, then write
    bool measureLoudness = false;                           // --loudness (implied by a loudness target)
    std::optional<AdmRequest> adm;
    std::optional<double> outputRate; // --rate: the input is resampled to it before the upmix
};

/** Whether a request writes a master for the stores (ADM to the Dolby Atmos profile). */
bool writesStoreMaster (const RenderRequest& request);

/** What a stem of a mix became and how loud it came in. */
struct MixStemOutcome
{
    juce::String file, role;
    bool objects = false;
    int channels = 0;
    float peakDb = 0.0f; // the stem's sample peak, dBFS
    QcReadings worst;    // the worst of its own upmix's QC readings over the song
    juce::StringPairArray settings;
};

struct RenderResult
{
    bool ok = false;
    bool interrupted = false;
    juce::String errorFile; // the file the error is about
    juce::String error;
    double sampleRate = 0.0; // of the render (the output rate, when resampled)
    double inputSampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int inputChannels = 0;
    juce::StringPairArray settings;       // each parameter's value text, by ID
    juce::StringPairArray parameterNames; // each parameter's name, by ID
    QcSummary qc;
    bool loudnessMeasured = false;
    LoudnessFigures inputLoudness;
    std::vector<LoudnessFigures> outputLoudness;      // the bed (or monitor render), then each stem
    std::optional<double> normalisationGainDb;        // the gain given to every output, when normalised
    std::optional<AdmDescription> adm;                // what the ADM master holds, when one was written
    bool storeMaster = false;                         // that master follows the Dolby Atmos profile
    std::optional<LoudnessFigures> programmeLoudness; // an ADM master with stem objects: bed and objects together
    juce::StringArray deliveryWarnings;               // what may trouble the stores in a store master
    std::vector<MixStemOutcome> mixStems;             // a mix's stems, in the set's order
    std::optional<ReferenceFigures> reference;        // the stems' sum against --reference
    // A store master, once checked: each limit of the stores it breaks (none: it passed).
    std::optional<juce::StringArray> storeCheckFailures;
    // When the render ended.
    juce::Time finishedAt;
};

/** Renders one input through a fresh BrellwickHalvaneUpmixProcessor in host-sized blocks and
    writes its files. With a normalisation request, renders twice: once to measure, once to
    write with the gain found. Adds every rendered sample frame of each pass to `framesDone`
    as it goes. Safe to call from several threads at once; each call has its own processor. */
RenderResult renderFile (const RenderRequest& request, std::atomic<juce::int64>& framesDone);
} // namespace hvup::render
