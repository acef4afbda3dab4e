#include "renderer/render/RenderJob.h"

#include "renderer/output/AdmXml.h"
#include "renderer/output/AtmosAdmXml.h"
#include "renderer/output/AtmosMaster.h"
#include "renderer/output/BedFileChannels.h"
#include "renderer/render/ChunkPipeline.h"
#include "renderer/render/HostBlocks.h"
#include "renderer/render/Interrupt.h"
#include "renderer/render/LoudnessMeter.h"
#include "renderer/render/MasterFoldDown.h"
#include "renderer/render/ParallelTasks.h"
#include "renderer/output/PendingOutput.h"
#include "renderer/input/ProgrammeSource.h"
#include "renderer/input/ResampledSource.h"
#include "renderer/render/StoreLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace hvup::render
{
namespace
{
// Input is read, and output handed to the writing thread, this many host blocks at a time.
constexpr int blocksPerRead = 16;
constexpr size_t chunkSlots = 16;

// Processors are built and torn down one at a time: construction registers timers and
// parameter listeners with the framework, which expects the message thread's discipline.
std::mutex processorLifetimeMutex;

struct ProcessorDeleter
{
    void operator() (BrellwickHalvaneUpmixProcessor* p) const
    {
        std::lock_guard<std::mutex> lock (processorLifetimeMutex);
        delete p;
    }
};
using ProcessorPtr = std::unique_ptr<BrellwickHalvaneUpmixProcessor, ProcessorDeleter>;

ProcessorPtr makeProcessor()
{
    std::lock_guard<std::mutex> lock (processorLifetimeMutex);
    return ProcessorPtr (new BrellwickHalvaneUpmixProcessor());
}

/** The buses a voice renders: the bed, and with stems the direct and ambience pairs and, unless
    its LFE stays in the bed, the LFE stem. */
juce::AudioProcessor::BusesLayout layoutFor (int inputChannels, bool stems, bool lfeStem)
{
    using Set = juce::AudioChannelSet;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? Set::mono() : Set::stereo());
    layout.outputBuses.add (Set::create7point1point4());
    layout.outputBuses.add (stems ? Set::stereo() : Set::disabled());
    layout.outputBuses.add (stems ? Set::stereo() : Set::disabled());
    layout.outputBuses.add (lfeStem ? Set::mono() : Set::disabled());
    return layout;
}

/** One output (the bed, or a stem): which process-buffer channels it takes, in file order, and
    its file's writer. A stem that is an object in the ADM master has no file of its own: the
    bed's writer takes its channels after the bed's. The bed is rendered by every voice and
    summed; any other output by one voice alone. */
struct OutputFile
{
    juce::File target;
    ExtensibleWavWriter writer;
    std::vector<int> bufferChannels; // of its voice's processor (the bed: of the first voice's)
    size_t voice = 0;
    bool ownFile = true;
    std::vector<size_t> alsoWrites;         // the outputs whose channels follow in this file
    std::vector<const float*> fileChannels; // this file's channels of the chunk being written
};

/** The names that give each channel of output file its loudness weight: the bed's own
    channel names; L and R for a stereo stem, M for the mono LFE stem. */
std::vector<std::string> meterChannelNames (bool bed, size_t numChannels, const juce::StringArray& allNames)
{
    if (bed)
    {
        std::vector<std::string> names;
        for (size_t c = 0; c < numChannels; ++c)
            names.push_back (allNames[static_cast<int> (c)].toStdString());
        return names;
    }
    return numChannels == 1 ? std::vector<std::string> { "M" } : std::vector<std::string> { "L", "R" };
}

/** A stretch of rendered audio on its way to the files: each file's channels in file
    order, and the meters that the processor published after each of its blocks. */
struct RenderedChunk
{
    struct Block
    {
        int numSamples = 0;
        QcReadings readings;
        bool inputClip = false;
    };

    juce::AudioBuffer<float> input;
    std::vector<juce::AudioBuffer<float>> files;
    std::vector<Block> blocks;
    int numSamples = 0;
};

/** How one pass over the input runs: the gain given to every output, and whether the files
    are written or only measured. */
struct Pass
{
    float gain = 1.0f;
    bool write = true;
};

/** What one voice renders: the one input (or the demo), or one stem of a mix. */
struct VoicePlan
{
    juce::File file;
    bool demo = false;
    const ParameterValues* parameterValues = nullptr;
    bool stemBuses = false, lfeStemBus = false;
    std::optional<StemObjectGroup> objects; // a mix's stem whose direct and ambience are objects
    juce::String role;
};

/** What one render reads, writes, measures and refuses, decided once from its request. */
struct RenderPlan
{
    std::vector<VoicePlan> voices; // one processor each
    bool mix = false;              // the voices are a mix's stems, their beds summed
    bool storeMaster = false;      // ADM to the Dolby Atmos profile
    bool measuresLoudness = false;
    bool inputStems = false;  // the one input's direct, ambience and LFE stems
    bool stemObjects = false; // ... as objects in its ADM master
    std::string programmeName;
    juce::String inputName; // what a failure to read is about
    std::optional<AdmDescription> adm;
};

RenderPlan planRender (const RenderRequest& request)
{
    RenderPlan plan;
    plan.storeMaster = writesStoreMaster (request);
    // A store master must be measured: the stores' ceilings are checked before it is published.
    plan.measuresLoudness = request.measureLoudness || request.normalisation.has_value() || plan.storeMaster;
    plan.mix = ! request.mixStems.empty();
    if (plan.mix)
    {
        plan.programmeName = request.mixName.toStdString();
        std::vector<StemObjectGroup> groups;
        for (const auto& stem : request.mixStems)
        {
            VoicePlan voice { stem.file, false, &stem.parameterValues, false, false, std::nullopt, stem.role };
            if (request.adm.has_value() && stem.objects.has_value())
            {
                // The LFE stem bus stays off: a stem's LFE stays in the bed.
                voice.stemBuses = true;
                voice.objects = stem.objects;
                groups.push_back (*stem.objects);
            }
            plan.voices.push_back (voice);
        }
        plan.inputName = request.mixStems.front().file.getParentDirectory().getFullPathName();
        if (request.adm.has_value())
            plan.adm = plan.storeMaster ? describeAtmosMaster (groups) : describeMaster (groups, false);
        return plan;
    }

    plan.programmeName = request.demo ? "Halvane demo programme" : request.input.getFileNameWithoutExtension().toStdString();
    plan.inputName = request.demo ? juce::String ("demo programme") : request.input.getFullPathName();
    plan.inputStems = request.targets.stems;
    plan.stemObjects = request.targets.stemObjects;
    // A store master's LFE cannot be an object: there the LFE stem bus stays off, so the LFE
    // stays in the bed's LFE channel and bed plus stem objects still add up to the full render.
    plan.voices.push_back ({ request.input, request.demo, &request.parameterValues, plan.inputStems, plan.inputStems && ! plan.storeMaster, std::nullopt, {} });
    if (request.adm.has_value())
        plan.adm = plan.storeMaster ? describeAtmosMaster (plan.stemObjects, request.adm->positions)
                                    : describeMaster (plan.stemObjects, request.adm->positions);
    return plan;
}

/** The files one render writes, with the buffer channels each takes and the names of all
    their channels in file order. */
struct OutputPlan
{
    std::vector<std::unique_ptr<OutputFile>> outputs;
    juce::StringArray channelNames;
    std::uint32_t bedMask = bedChannelMask();
};

/** The buffer channels of the 7.1.4 bed in file order (a store master's order for one). */
std::vector<int> bedBufferChannels (BrellwickHalvaneUpmixProcessor& p, bool storeMaster, juce::StringArray* names)
{
    std::vector<int> channels;
    const auto bedLayout = p.getChannelLayoutOfBus (false, 0);
    static constexpr std::array<int, 12> fileOrder { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    for (int index : storeMaster ? atmosMasterChannelOrder() : fileOrder)
    {
        const auto& channel = bedFileChannels()[static_cast<size_t> (index)];
        channels.push_back (p.getChannelIndexInProcessBlockBuffer (false, 0, bedLayout.getChannelIndexForType (channel.busType)));
        if (names != nullptr)
            names->add (channel.wavName);
    }
    return channels;
}

/** The buffer channels of stem bus `bus` (1 direct, 2 ambience, 3 LFE). */
std::vector<int> stemBufferChannels (BrellwickHalvaneUpmixProcessor& p, int bus)
{
    if (bus == 3)
        return { p.getChannelIndexInProcessBlockBuffer (false, 3, 0) };
    return { p.getChannelIndexInProcessBlockBuffer (false, bus, 0), p.getChannelIndexInProcessBlockBuffer (false, bus, 1) };
}

OutputPlan planOutputs (const std::vector<BrellwickHalvaneUpmixProcessor*>& processors, const RenderRequest& request, const RenderPlan& render)
{
    // Where each file channel sits in the buffer that processBlock gets.
    OutputPlan plan;
    auto& p = *processors.front();
    auto addOutput = [&plan] (const juce::File& target, std::vector<int> channels, const juce::StringArray& names, size_t voice) {
        auto out = std::make_unique<OutputFile>();
        out->target = target;
        out->bufferChannels = std::move (channels);
        out->voice = voice;
        plan.channelNames.addArray (names);
        plan.outputs.push_back (std::move (out));
    };

    if (request.monitor == engine::MonitorMode::bed)
    {
        juce::StringArray names;
        auto channels = bedBufferChannels (p, render.storeMaster, &names);
        addOutput (request.targets.bed, std::move (channels), names, 0);
    }
    else
    {
        // A monitor mode plays on the bed's first two channels and silences the others.
        plan.bedMask = stereoChannelMask;
        addOutput (request.targets.bed,
                   { p.getChannelIndexInProcessBlockBuffer (false, 0, 0), p.getChannelIndexInProcessBlockBuffer (false, 0, 1) },
                   { "FL", "FR" }, 0);
    }
    if (render.inputStems)
    {
        addOutput (request.targets.direct, stemBufferChannels (p, 1), { "direct L", "direct R" }, 0);
        addOutput (request.targets.ambience, stemBufferChannels (p, 2), { "ambience L", "ambience R" }, 0);
        if (! render.storeMaster)
            addOutput (request.targets.lfe, stemBufferChannels (p, 3), { "LFE stem" }, 0);
    }
    for (size_t v = 0; v < render.voices.size(); ++v)
        if (render.voices[v].objects.has_value())
        {
            const auto name = juce::String (render.voices[v].objects->name) + " ";
            addOutput ({}, stemBufferChannels (*processors[v], 1), { name + "direct L", name + "direct R" }, v);
            addOutput ({}, stemBufferChannels (*processors[v], 2), { name + "ambience L", name + "ambience R" }, v);
        }
    if (render.stemObjects || render.mix)
        for (size_t i = 1; i < plan.outputs.size(); ++i)
        {
            plan.outputs[i]->ownFile = false;
            plan.outputs[0]->alsoWrites.push_back (i);
        }
    return plan;
}

/** The chna and axml chunks of an ADM master, the axml's space reserved for the figures that
    are known only when the render ends. */
std::vector<WavChunk> admChunks (const AdmDescription& description, const RenderPlan& render)
{
    if (render.storeMaster)
        return { { "chna", chnaPayload (description), 0, 0 }, { "axml", {}, atmosAdmXmlReservedBytes (description), ' ' } };
    return { { "chna", chnaPayload (description), 0, 0 }, { "axml", {}, admXmlReservedBytes (description, render.programmeName), ' ' } };
}

/** Opens every output's writer on a temporary file beside its target; false, with the file
    and the reason in the result, if one cannot be opened. */
bool openWriters (OutputPlan& plan, PendingOutput& pending, const RenderRequest& request, const RenderPlan& render, double rate,
                  RenderResult& result)
{
    juce::String error;
    for (size_t i = 0; i < plan.outputs.size(); ++i)
    {
        auto& out = *plan.outputs[i];
        if (! out.ownFile)
            continue;
        const auto temporary = pending.add (out.target, error);
        if (temporary.isEmpty())
        {
            result.errorFile = out.target.getFullPathName();
            result.error = error;
            return false;
        }
        WavLayout layout;
        layout.sampleRate = static_cast<std::uint32_t> (juce::roundToInt (rate));
        layout.numChannels = static_cast<int> (out.bufferChannels.size());
        layout.channelMask = i == 0 ? plan.bedMask : (layout.numChannels == 1 ? lfeChannelMask : stereoChannelMask);
        layout.format = request.format;
        for (auto carried : out.alsoWrites)
            layout.numChannels += static_cast<int> (plan.outputs[carried]->bufferChannels.size());
        out.fileChannels.resize (static_cast<size_t> (layout.numChannels));
        std::vector<WavChunk> chunks;
        if (i == 0 && result.adm.has_value())
        {
            // A store master is RIFF, RF64 past 4 GiB, as the profile asks; its tracks' places
            // are in the chna, not in a speaker mask.
            layout.bw64 = ! render.storeMaster;
            if (render.storeMaster)
                layout.channelMask = 0;
            chunks = admChunks (*result.adm, render);
        }
        if (! out.writer.open (temporary.toStdString(), layout, std::move (chunks)))
        {
            result.errorFile = out.target.getFullPathName();
            result.error = out.writer.error();
            return false;
        }
    }
    return true;
}

/** The names that give each channel of an ADM master with stem objects its loudness weight:
    the bed's own; an object channel counts as a loudspeaker where it plays (BS.1770-4: 1.41
    from 60 to 120 degrees off centre below 30 degrees of elevation, else 1.0, as the side and
    front channels count); the LFE stem not at all. */
std::vector<std::string> programmeChannelNames (const AdmDescription& description, const std::vector<std::string>& bedNames)
{
    std::vector<std::string> names = bedNames;
    for (const auto& object : description.objects)
        for (size_t c = 0; c < object.tracks.size(); ++c)
        {
            if (object.tracks[c] <= static_cast<int> (bedNames.size()))
                continue; // a channel of the bed file, named there
            const auto& channel = object.pack.channels[c];
            if (! channel.position.has_value())
            {
                names.push_back ("LFE");
                continue;
            }
            const double azimuth = std::abs (channel.position->azimuth), elevation = std::abs (channel.position->elevation);
            names.push_back (elevation < 30.0 && azimuth >= 60.0 && azimuth <= 120.0 ? "SL" : "FL");
        }
    return names;
}

/** Loudness and true peak of the input and of every written file, measured after each chunk
    is written, on two threads of their own: one measures the loudness of everything and the
    true peaks of input and stems, the other the bed's true peak, whose oversampling of
    twelve channels costs as much as all the rest. An ADM master with stem objects is also
    measured as one programme, bed and objects together. */
struct LoudnessMeters
{
    LoudnessMeter input;
    std::vector<std::unique_ptr<LoudnessMeter>> outputs;
    LoudnessMeter bedPeaks;
    std::unique_ptr<LoudnessMeter> programme;
    std::vector<const float*> programmeChannels;

    LoudnessMeters (const OutputPlan& plan, int inputChannels, unsigned rate, const std::optional<AdmDescription>& adm)
        : input (inputChannels == 1 ? std::vector<std::string> { "M" } : std::vector<std::string> { "L", "R" }, rate),
          bedPeaks (meterChannelNames (true, plan.outputs[0]->bufferChannels.size(), plan.channelNames), rate, LoudnessMeter::Measures::truePeak)
    {
        for (size_t i = 0; i < plan.outputs.size(); ++i)
            outputs.push_back (std::make_unique<LoudnessMeter> (meterChannelNames (i == 0, plan.outputs[i]->bufferChannels.size(), plan.channelNames), rate,
                                                                i == 0 ? LoudnessMeter::Measures::loudness : LoudnessMeter::Measures::loudnessAndTruePeak));
        if (adm.has_value() && adm->numTracks > static_cast<int> (plan.outputs[0]->bufferChannels.size()))
        {
            const auto bedNames = meterChannelNames (true, plan.outputs[0]->bufferChannels.size(), plan.channelNames);
            programme = std::make_unique<LoudnessMeter> (programmeChannelNames (*adm, bedNames), rate, LoudnessMeter::Measures::loudness);
            programmeChannels.resize (static_cast<size_t> (adm->numTracks));
        }
    }

    bool measureLoudness (RenderedChunk& chunk)
    {
        input.add (chunk.input.getArrayOfReadPointers(), chunk.numSamples);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputs[i]->add (chunk.files[i].getArrayOfReadPointers(), chunk.numSamples);
        if (programme != nullptr)
        {
            size_t c = 0;
            for (const auto& file : chunk.files)
                for (int k = 0; k < file.getNumChannels(); ++k)
                    programmeChannels[c++] = file.getReadPointer (k);
            programme->add (programmeChannels.data(), chunk.numSamples);
        }
        return true;
    }

    bool measureBedPeaks (RenderedChunk& chunk)
    {
        bedPeaks.add (chunk.files[0].getArrayOfReadPointers(), chunk.numSamples);
        return true;
    }

    void finish (RenderResult& result)
    {
        result.inputLoudness = input.finish();
        result.outputLoudness.push_back (withTruePeaks (outputs[0]->finish(), bedPeaks.finish()));
        for (size_t i = 1; i < outputs.size(); ++i)
            result.outputLoudness.push_back (outputs[i]->finish());
        if (programme != nullptr)
        {
            // Its true peaks are those of the bed and the stems, in file order.
            auto figures = programme->finish();
            figures.truePeakDbtpOverall = -std::numeric_limits<double>::infinity();
            for (const auto& output : result.outputLoudness)
            {
                figures.truePeakDbtp.insert (figures.truePeakDbtp.end(), output.truePeakDbtp.begin(), output.truePeakDbtp.end());
                figures.truePeakDbtpOverall = std::max (figures.truePeakDbtpOverall, output.truePeakDbtpOverall);
            }
            result.programmeLoudness = figures;
        }
    }
};

/** The programme's loudness as the ADM master's loudnessMetadata carries it: the bed's, or
    with stem objects that of bed and objects together. */
AdmLoudness admLoudness (const RenderResult& result)
{
    const auto& f = result.programmeLoudness.has_value() ? *result.programmeLoudness : result.outputLoudness.front();
    return { f.integratedLufs, f.rangeLu, f.truePeakDbtpOverall, f.maxMomentaryLufs, f.maxShortTermLufs };
}

/** Writes the axml with what is known once the audio is written: the length and the loudness. */
bool completeAdmChunks (OutputFile& bed, const RenderRequest& request, const RenderPlan& render, const RenderResult& result, double rate)
{
    AdmProgrammeFacts facts { render.programmeName, static_cast<std::uint32_t> (juce::roundToInt (rate)), bitsPerSample (request.format),
                              bed.writer.framesWritten(), std::nullopt };
    if (result.loudnessMeasured)
        facts.loudness = admLoudness (result);
    const auto xml = render.storeMaster ? atmosAdmXml (*result.adm, facts) : admXml (*result.adm, facts);
    return bed.writer.replaceChunk ("axml", std::vector<unsigned char> (xml.begin(), xml.end()));
}

/** One processor and what it reads: the one input, or one stem of a mix, with the buffers it
    renders into when it shares the bed with other voices. */
struct Voice
{
    ProcessorPtr processor;
    std::unique_ptr<ProgrammeSource> source;
    juce::File file;
    std::vector<int> bedChannels; // its processor's bed channels, in file order
    juce::AudioBuffer<float> input, ownBed, scratch;
    std::vector<float*> channelPointers;
    std::vector<RenderedChunk::Block> blocks;
    QcReadings worst; // over every block so far
    float peak = 0.0f;
    juce::String readError;
};

/** Renders one chunk of voice `v`: straight into the chunk when it is the only voice (or its
    first, whose bed the others add to), else its bed into its own buffer. False, with the
    reason in the voice, when its input cannot be read. */
bool renderVoiceChunk (Voice& voice, size_t v, bool shared, RenderedChunk& chunk, const OutputPlan& plan, const HostBlocks& blocks,
                       juce::int64 firstBlock, juce::int64 chunkStart, int chunkLength)
{
    auto& p = *voice.processor;
    auto& input = shared ? voice.input : chunk.input;
    if (! voice.source->read (input, chunkStart, chunkLength))
    {
        voice.readError = voice.source->readError().isNotEmpty() ? voice.source->readError() : "read error at sample " + juce::String (chunkStart);
        return false;
    }
    if (shared)
        for (int c = 0; c < input.getNumChannels(); ++c)
            voice.peak = std::max (voice.peak, input.getMagnitude (c, 0, chunkLength));

    const int inputChannels = voice.source->numChannels();
    const int bufferChannels = static_cast<int> (voice.channelPointers.size());
    juce::MidiBuffer midi;
    voice.blocks.clear();
    for (auto index = firstBlock; blocks.start (index) < chunkStart + chunkLength; ++index)
    {
        const auto offset = static_cast<int> (blocks.start (index) - chunkStart);
        const int n = static_cast<int> (std::min (blocks.start (index + 1), chunkStart + chunkLength) - blocks.start (index));

        // The processor renders straight into the chunk: each buffer channel that a file
        // takes points at that file's channel; the others use scratch memory.
        for (int c = 0; c < bufferChannels; ++c)
            voice.channelPointers[static_cast<size_t> (c)] = voice.scratch.getWritePointer (c);
        for (size_t i = 0; i < plan.outputs.size(); ++i)
        {
            const bool bed = i == 0;
            if (! bed && plan.outputs[i]->voice != v)
                continue;
            auto& destination = bed && shared && v > 0 ? voice.ownBed : chunk.files[i];
            const auto& channels = bed ? voice.bedChannels : plan.outputs[i]->bufferChannels;
            for (size_t c = 0; c < channels.size(); ++c)
                voice.channelPointers[static_cast<size_t> (channels[c])] = destination.getWritePointer (static_cast<int> (c), offset);
        }

        juce::AudioBuffer<float> block (voice.channelPointers.data(), bufferChannels, n);
        for (int c = 0; c < inputChannels; ++c)
            block.copyFrom (p.getChannelIndexInProcessBlockBuffer (true, 0, c), 0, input, c, offset, n);

        p.processBlock (block, midi);

        const auto& meters = p.getPublishedMeters();
        voice.blocks.push_back ({ n, readQcMeters (meters), meters.inputClip.load() });
    }
    return true;
}

/** A mix's chunk from its voices' chunks: the stems' sum as the input (a mono stem in every
    channel, as the upmix takes a mono input), the beds summed in the set's order, the master's
    fold-down QC at each block; each stem's own worst QC reading so far. */
void mixVoices (std::vector<Voice>& voices, RenderedChunk& chunk, int chunkLength, MasterFoldDown& foldDown)
{
    chunk.input.clear (0, chunkLength);
    for (auto& voice : voices)
        for (int c = 0; c < chunk.input.getNumChannels(); ++c)
            chunk.input.addFrom (c, 0, voice.input, std::min (c, voice.input.getNumChannels() - 1), 0, chunkLength);
    for (size_t v = 1; v < voices.size(); ++v)
        for (int c = 0; c < chunk.files[0].getNumChannels(); ++c)
            chunk.files[0].addFrom (c, 0, voices[v].ownBed, c, 0, chunkLength);
    for (auto& voice : voices)
        for (const auto& block : voice.blocks)
            voice.worst = worse (voice.worst, block.readings);
    // The master's own fold-down QC, block by block; an input clips when a stem's does.
    chunk.blocks = voices[0].blocks;
    std::vector<const float*> channels, input (static_cast<size_t> (chunk.input.getNumChannels()));
    int offset = 0;
    for (size_t b = 0; b < chunk.blocks.size(); ++b)
    {
        auto& block = chunk.blocks[b];
        for (size_t v = 1; v < voices.size(); ++v)
            block.inputClip = block.inputClip || voices[v].blocks[b].inputClip;
        channels.clear();
        for (const auto& file : chunk.files)
            for (int c = 0; c < file.getNumChannels(); ++c)
                channels.push_back (file.getReadPointer (c, offset));
        for (int c = 0; c < chunk.input.getNumChannels(); ++c)
            input[static_cast<size_t> (c)] = chunk.input.getReadPointer (c, offset);
        block.readings = foldDown.addBlock (channels.data(), input.data(), chunk.input.getNumChannels(), block.numSamples);
        offset += block.numSamples;
    }
}

/** Renders the whole input chunk by chunk into the pipeline's slots and hands each chunk on
    to the writing and measuring threads; false, with the reason in the result, if reading
    fails or the render is interrupted. A mix's voices render each chunk on `tasks`. */
bool renderChunks (std::vector<Voice>& voices, const OutputPlan& plan, const HostBlocks& blocks, ChunkPipeline<RenderedChunk>& pipeline,
                   ParallelTasks* tasks, RenderResult& result)
{
    const bool shared = voices.size() > 1;
    MasterFoldDown foldDown (plan.channelNames);
    std::vector<char> read (voices.size(), 0);
    const juce::int64 length = voices.front().source->lengthInSamples();
    for (juce::int64 firstBlock = 0; blocks.start (firstBlock) < length; firstBlock += blocksPerRead)
    {
        if (interrupted())
        {
            result.interrupted = true;
            result.error = "interrupted; no output written";
            return false;
        }

        auto* chunk = pipeline.acquire();
        if (chunk == nullptr)
            break; // the writer stopped; its error is reported by the caller

        const auto chunkStart = blocks.start (firstBlock);
        const auto chunkLength = static_cast<int> (std::min (blocks.start (firstBlock + blocksPerRead), length) - chunkStart);
        auto renderVoice = [&] (int v) {
            read[static_cast<size_t> (v)] = renderVoiceChunk (voices[static_cast<size_t> (v)], static_cast<size_t> (v), shared, *chunk, plan, blocks,
                                                              firstBlock, chunkStart, chunkLength);
        };
        if (tasks != nullptr)
            tasks->run (static_cast<int> (voices.size()), renderVoice);
        else
            for (int v = 0; v < static_cast<int> (voices.size()); ++v)
                renderVoice (v);
        for (size_t v = 0; v < voices.size(); ++v)
            if (! read[v])
            {
                if (shared)
                    result.errorFile = voices[v].file.getFullPathName();
                result.error = voices[v].readError;
                return false;
            }
        if (shared)
            mixVoices (voices, *chunk, chunkLength, foldDown);
        else
            chunk->blocks.swap (voices.front().blocks);
        chunk->numSamples = chunkLength;
        pipeline.submit (chunk);
    }
    return true;
}

/** False, with every limit the master breaks in the result, when the stores would refuse it;
    the caller then publishes nothing. */
bool meetsStoreLimits (const RenderRequest& request, RenderResult& result, const OutputFile& master)
{
    const auto& programme = result.programmeLoudness.has_value() ? *result.programmeLoudness : result.outputLoudness.front();
    const auto facts = storeMasterFacts (*result.adm, static_cast<std::uint32_t> (juce::roundToInt (result.sampleRate)),
                                         bitsPerSample (request.format), programme);
    juce::StringArray reasons;
    for (const auto& violation : storeLimitViolations (facts))
        reasons.add (violation);
    result.storeCheckFailures = reasons;
    if (reasons.isEmpty())
        return true;
    result.errorFile = master.target.getFullPathName();
    result.error = "the stores would refuse this master, so it was not written: " + reasons.joinIntoString ("; ");
    return false;
}

/** Opens each voice's input and makes its processor with its settings and bus layout; false,
    with the reason in the result, when one cannot be. */
bool prepareVoices (std::vector<Voice>& voices, const RenderRequest& request, const RenderPlan& render, RenderResult& result)
{
    for (size_t v = 0; v < render.voices.size(); ++v)
    {
        const auto& planned = render.voices[v];
        auto& voice = voices[v];
        voice.file = planned.file;
        juce::String error;
        voice.source = planned.demo ? makeDemoSource() : openInputFile (planned.file, error);
        if (voice.source == nullptr)
        {
            if (render.mix)
                result.errorFile = planned.file.getFullPathName();
            result.error = error;
            return false;
        }
        if (v == 0)
            result.inputSampleRate = voice.source->sampleRate();
        if (request.outputRate.has_value())
            voice.source = resampleTo (std::move (voice.source), *request.outputRate);
        result.inputChannels = std::max (result.inputChannels, voice.source->numChannels());

        voice.processor = makeProcessor();
        auto& p = *voice.processor;
        applyParameterValues (p, *planned.parameterValues);
        if (v == 0)
        {
            result.settings = describeSettings (p);
            result.parameterNames = parameterNames (p);
        }
        if (render.mix)
        {
            MixStemOutcome outcome;
            outcome.file = planned.file.getFileName();
            outcome.role = planned.role;
            outcome.objects = planned.objects.has_value();
            outcome.channels = voice.source->numChannels();
            outcome.settings = describeSettings (p);
            result.mixStems.push_back (outcome);
        }
        if (render.storeMaster)
            if (const auto warning = lfeBandLimitWarning (p); ! warning.empty())
                result.deliveryWarnings.addIfNotAlreadyThere (warning);

        if (! p.setBusesLayout (layoutFor (voice.source->numChannels(), planned.stemBuses, planned.lfeStemBus)))
        {
            result.error = "the processor refused the bus layout for this input";
            return false;
        }
    }
    result.sampleRate = voices.front().source->sampleRate();
    result.lengthInSamples = voices.front().source->lengthInSamples();
    return true;
}

RenderResult renderPass (const RenderRequest& request, const RenderPlan& render, std::atomic<juce::int64>& framesDone, const Pass& pass)
{
    RenderResult result;
    result.errorFile = render.inputName;

    std::vector<Voice> voices (render.voices.size());
    if (! prepareVoices (voices, request, render, result))
        return result;
    const double rate = result.sampleRate;
    const HostBlocks blocks (rate);
    std::vector<BrellwickHalvaneUpmixProcessor*> processors;
    for (auto& voice : voices)
    {
        voice.processor->prepareToPlay (rate, blocks.maximumSize());
        processors.push_back (voice.processor.get());
    }

    auto plan = planOutputs (processors, request, render);
    auto& outputs = plan.outputs;
    PendingOutput pending (request.force);
    result.storeMaster = render.storeMaster;
    result.adm = render.adm;
    if (pass.write && ! openWriters (plan, pending, request, render, rate, result))
        return result;

    QcCollector qc (plan.channelNames, rate, render.inputStems && request.monitor == engine::MonitorMode::bed);
    const int inputChannels = result.inputChannels;
    const int chunkCapacity = blocks.maximumSize() * blocksPerRead;
    const bool shared = voices.size() > 1;
    for (size_t v = 0; v < voices.size(); ++v)
    {
        auto& voice = voices[v];
        const int bufferChannels = std::max (voice.processor->getTotalNumInputChannels(), voice.processor->getTotalNumOutputChannels());
        voice.scratch.setSize (bufferChannels, blocks.maximumSize());
        voice.channelPointers.resize (static_cast<size_t> (bufferChannels));
        voice.bedChannels = v == 0 ? outputs[0]->bufferChannels : bedBufferChannels (*voice.processor, render.storeMaster, nullptr);
        if (shared)
        {
            voice.input.setSize (voice.source->numChannels(), chunkCapacity);
            if (v > 0)
                voice.ownBed.setSize (static_cast<int> (voice.bedChannels.size()), chunkCapacity);
        }
    }

    std::vector<RenderedChunk> slots (chunkSlots);
    for (auto& slot : slots)
    {
        slot.input.setSize (inputChannels, chunkCapacity);
        for (auto& out : outputs)
            slot.files.emplace_back (static_cast<int> (out->bufferChannels.size()), chunkCapacity);
    }

    LoudnessMeters loudness (plan, inputChannels, static_cast<unsigned> (juce::roundToInt (rate)), result.adm);

    // The stems' sum against the master they were mixed into, at the render's rate.
    std::optional<ReferenceNull> reference;
    if (pass.write && request.reference != juce::File())
    {
        juce::String error;
        auto master = openInputFile (request.reference, error);
        if (master == nullptr)
        {
            result.errorFile = request.reference.getFullPathName();
            result.error = error;
            return result;
        }
        reference.emplace (request.reference, resampleTo (std::move (master), rate));
    }

    // The first consumer thread applies the gain, converts and writes each chunk and takes
    // its QC readings.
    juce::String writeErrorFile, writeError;
    auto writeChunk = [&] (RenderedChunk& chunk) {
        if (pass.gain != 1.0f)
            for (auto& file : chunk.files)
                file.applyGain (0, chunk.numSamples, pass.gain);
        for (size_t i = 0; i < outputs.size() && pass.write; ++i)
        {
            auto& out = *outputs[i];
            if (! out.ownFile)
                continue;
            const float* const* channels = chunk.files[i].getArrayOfReadPointers();
            if (! out.alsoWrites.empty())
            {
                // An ADM master: the bed's channels, then those of each stem object.
                size_t c = 0;
                for (int k = 0; k < chunk.files[i].getNumChannels(); ++k)
                    out.fileChannels[c++] = chunk.files[i].getReadPointer (k);
                for (auto carried : out.alsoWrites)
                    for (int k = 0; k < chunk.files[carried].getNumChannels(); ++k)
                        out.fileChannels[c++] = chunk.files[carried].getReadPointer (k);
                channels = out.fileChannels.data();
            }
            if (! out.writer.write (channels, chunk.numSamples))
            {
                writeErrorFile = outputs[i]->target.getFullPathName();
                writeError = outputs[i]->writer.error();
                return false;
            }
        }
        qc.addInput (chunk.input.getArrayOfReadPointers(), chunk.input.getNumChannels(), chunk.numSamples);
        if (reference.has_value() && ! reference->add (chunk.input, chunk.numSamples))
        {
            writeErrorFile = request.reference.getFullPathName();
            writeError = reference->error();
            return false;
        }
        std::vector<const float*> pointers (static_cast<size_t> (plan.channelNames.size()));
        int offset = 0;
        for (const auto& block : chunk.blocks)
        {
            size_t q = 0;
            for (auto& file : chunk.files)
                for (int c = 0; c < file.getNumChannels(); ++c)
                    pointers[q++] = file.getReadPointer (c, offset);
            qc.addBlock (pointers.data(), block.numSamples, block.readings, block.inputClip);
            offset += block.numSamples;
        }
        framesDone.fetch_add (chunk.numSamples, std::memory_order_relaxed);
        return true;
    };

    {
        // Measuring costs several times the render itself (mostly the bed's true-peak
        // oversampling), so it runs only when asked for.
        const bool measure = render.measuresLoudness;
        std::vector<ChunkPipeline<RenderedChunk>::Stage> stages { writeChunk };
        if (measure)
        {
            stages.push_back ([&loudness] (RenderedChunk& chunk) { return loudness.measureLoudness (chunk); });
            stages.push_back ([&loudness] (RenderedChunk& chunk) { return loudness.measureBedPeaks (chunk); });
        }
        ChunkPipeline<RenderedChunk> pipeline (slots, std::move (stages));
        std::optional<ParallelTasks> tasks;
        if (shared && request.stemThreads > 1)
            tasks.emplace (std::min (request.stemThreads, static_cast<int> (voices.size())));
        if (! renderChunks (voices, plan, blocks, pipeline, tasks.has_value() ? &*tasks : nullptr, result))
            return result;
        if (! pipeline.finish())
        {
            result.errorFile = writeErrorFile;
            result.error = writeError;
            return result;
        }
    }

    result.loudnessMeasured = render.measuresLoudness;
    if (result.loudnessMeasured)
        loudness.finish (result);
    if (pass.write && result.adm.has_value() && ! completeAdmChunks (*outputs[0], request, render, result, rate))
    {
        result.errorFile = outputs[0]->target.getFullPathName();
        result.error = outputs[0]->writer.error();
        return result;
    }
    for (auto& out : outputs)
    {
        if (pass.write && out->ownFile && ! out->writer.finish())
        {
            result.errorFile = out->target.getFullPathName();
            result.error = out->writer.error();
            return result;
        }
    }
    if (interrupted())
    {
        result.interrupted = true;
        result.error = "interrupted; no output written";
        return result;
    }
    if (pass.write && render.storeMaster && ! meetsStoreLimits (request, result, *outputs[0]))
        return result;
    if (pass.write && ! pending.commit (result.errorFile, result.error))
        return result;

    if (reference.has_value())
        result.reference = reference->finish();
    for (size_t v = 0; v < result.mixStems.size(); ++v)
    {
        result.mixStems[v].peakDb = peakToDb (voices[v].peak);
        result.mixStems[v].worst = voices[v].worst;
    }
    result.qc = qc.finish();
    result.ok = true;
    return result;
}

/** One pass, or with a normalisation request the measuring pass and the writing pass. */
RenderResult renderPasses (const RenderRequest& request, const RenderPlan& render, std::atomic<juce::int64>& framesDone)
{
    if (! request.normalisation.has_value())
        return renderPass (request, render, framesDone, {});

    // The engine is deterministic: a first pass measures the bed, a second one writes every
    // output with the one gain that brings the bed (an ADM master with stem objects: the whole
    // programme) to the target.
    auto measured = renderPass (request, render, framesDone, { 1.0f, false });
    if (! measured.ok)
        return measured;
    const auto plan = planNormalisation (*request.normalisation, measured.outputLoudness,
                                         measured.programmeLoudness.has_value() ? &*measured.programmeLoudness : nullptr,
                                         render.storeMaster ? &storeLoudnessCeilings : nullptr);
    if (! plan.ok)
    {
        measured.ok = false;
        measured.error = plan.error;
        return measured;
    }
    auto written = renderPass (request, render, framesDone, { static_cast<float> (juce::Decibels::decibelsToGain (plan.gainDb)), true });
    written.normalisationGainDb = plan.gainDb;
    return written;
}

/** When a render ended, as its report records it: now, or SOURCE_DATE_EPOCH (seconds since
    1970) when that is set, so that reports and pages made for the docs are the same each time. */
juce::Time renderEndTime()
{
    const auto epoch = juce::SystemStats::getEnvironmentVariable ("SOURCE_DATE_EPOCH", {}).trim();
    if (epoch.isNotEmpty() && epoch.containsOnly ("0123456789"))
        return juce::Time (epoch.getLargeIntValue() * 1000);
    return juce::Time::getCurrentTime();
}
} // namespace

bool writesStoreMaster (const RenderRequest& request)
{
    return request.adm.has_value() && request.adm->profile == AdmProfile::atmosMaster;
}

RenderResult renderFile (const RenderRequest& request, std::atomic<juce::int64>& framesDone)
{
    auto result = renderPasses (request, planRender (request), framesDone);
    result.finishedAt = renderEndTime();
    return result;
}
} // namespace hvup::render
