#include "renderer/render/RenderJob.h"

#include "renderer/output/AdmXml.h"
#include "renderer/output/AtmosAdmXml.h"
#include "renderer/output/AtmosMaster.h"
#include "renderer/output/BedFileChannels.h"
#include "renderer/render/ChunkPipeline.h"
#include "renderer/render/HostBlocks.h"
#include "renderer/render/Interrupt.h"
#include "renderer/render/LoudnessMeter.h"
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

/** The stem buses a render activates: with stems all three, except in a store master, whose
    LFE cannot be an object: there the LFE stem bus stays off, so the LFE stays in the bed's
    LFE channel and bed plus stem objects still add up to the full render. */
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
    bed's writer takes its channels after the bed's. */
struct OutputFile
{
    juce::File target;
    ExtensibleWavWriter writer;
    std::vector<int> bufferChannels;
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

/** The files one render writes, with the buffer channels each takes and the names of all
    their channels in file order. */
struct OutputPlan
{
    std::vector<std::unique_ptr<OutputFile>> outputs;
    juce::StringArray channelNames;
    std::uint32_t bedMask = bedChannelMask();
};

OutputPlan planOutputs (BrellwickHalvaneUpmixProcessor& p, const RenderRequest& request)
{
    // Where each file channel sits in the buffer that processBlock gets.
    OutputPlan plan;
    const auto bedLayout = p.getChannelLayoutOfBus (false, 0);
    auto addOutput = [&plan] (const juce::File& target, std::vector<int> channels, const juce::StringArray& names) {
        auto out = std::make_unique<OutputFile>();
        out->target = target;
        out->bufferChannels = std::move (channels);
        plan.channelNames.addArray (names);
        plan.outputs.push_back (std::move (out));
    };

    if (request.monitor == engine::MonitorMode::bed)
    {
        std::vector<int> channels;
        juce::StringArray names;
        static constexpr std::array<int, 12> fileOrder { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
        for (int index : writesStoreMaster (request) ? atmosMasterChannelOrder() : fileOrder)
        {
            const auto& channel = bedFileChannels()[static_cast<size_t> (index)];
            channels.push_back (p.getChannelIndexInProcessBlockBuffer (false, 0, bedLayout.getChannelIndexForType (channel.busType)));
            names.add (channel.wavName);
        }
        addOutput (request.targets.bed, channels, names);
    }
    else
    {
        // A monitor mode plays on the bed's first two channels and silences the others.
        plan.bedMask = stereoChannelMask;
        addOutput (request.targets.bed,
                   { p.getChannelIndexInProcessBlockBuffer (false, 0, 0), p.getChannelIndexInProcessBlockBuffer (false, 0, 1) },
                   { "FL", "FR" });
    }
    if (request.targets.stems)
    {
        addOutput (request.targets.direct,
                   { p.getChannelIndexInProcessBlockBuffer (false, 1, 0), p.getChannelIndexInProcessBlockBuffer (false, 1, 1) },
                   { "direct L", "direct R" });
        addOutput (request.targets.ambience,
                   { p.getChannelIndexInProcessBlockBuffer (false, 2, 0), p.getChannelIndexInProcessBlockBuffer (false, 2, 1) },
                   { "ambience L", "ambience R" });
        if (! writesStoreMaster (request))
            addOutput (request.targets.lfe, { p.getChannelIndexInProcessBlockBuffer (false, 3, 0) }, { "LFE stem" });
        if (request.targets.stemObjects)
            for (size_t i = 1; i < plan.outputs.size(); ++i)
            {
                plan.outputs[i]->ownFile = false;
                plan.outputs[0]->alsoWrites.push_back (i);
            }
    }
    return plan;
}

/** The name the ADM master gives its programme. */
std::string programmeName (const RenderRequest& request)
{
    return request.demo ? "Halvane demo programme" : request.input.getFileNameWithoutExtension().toStdString();
}

/** The chna and axml chunks of an ADM master, the axml's space reserved for the figures that
    are known only when the render ends. */
std::vector<WavChunk> admChunks (const AdmDescription& description, const RenderRequest& request)
{
    if (writesStoreMaster (request))
        return { { "chna", chnaPayload (description), 0, 0 }, { "axml", {}, atmosAdmXmlReservedBytes (description), ' ' } };
    return { { "chna", chnaPayload (description), 0, 0 },
             { "axml", {}, admXmlReservedBytes (description, programmeName (request)), ' ' } };
}

/** Opens every output's writer on a temporary file beside its target; false, with the file
    and the reason in the result, if one cannot be opened. */
bool openWriters (OutputPlan& plan, PendingOutput& pending, const RenderRequest& request, double rate, RenderResult& result)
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
            layout.bw64 = ! writesStoreMaster (request);
            if (writesStoreMaster (request))
                layout.channelMask = 0;
            chunks = admChunks (*result.adm, request);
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
bool completeAdmChunks (OutputFile& bed, const RenderRequest& request, const RenderResult& result, double rate)
{
    AdmProgrammeFacts facts { programmeName (request), static_cast<std::uint32_t> (juce::roundToInt (rate)), bitsPerSample (request.format),
                              bed.writer.framesWritten(), std::nullopt };
    if (result.loudnessMeasured)
        facts.loudness = admLoudness (result);
    const auto xml = writesStoreMaster (request) ? atmosAdmXml (*result.adm, facts) : admXml (*result.adm, facts);
    return bed.writer.replaceChunk ("axml", std::vector<unsigned char> (xml.begin(), xml.end()));
}

/** Renders the whole input chunk by chunk into the pipeline's slots and hands each chunk on
    to the writing and measuring threads; false, with the reason in the result, if reading
    fails or the render is interrupted. */
bool renderChunks (BrellwickHalvaneUpmixProcessor& p, ProgrammeSource& source, const OutputPlan& plan, const HostBlocks& blocks,
                   ChunkPipeline<RenderedChunk>& pipeline, RenderResult& result)
{
    const int inputChannels = source.numChannels();
    const int bufferChannels = std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> scratch (bufferChannels, blocks.maximumSize());
    std::vector<float*> channelPointers (static_cast<size_t> (bufferChannels));
    juce::MidiBuffer midi;

    const juce::int64 length = source.lengthInSamples();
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
        auto& input = chunk->input;
        if (! source.read (input, chunkStart, chunkLength))
        {
            result.error = source.readError().isNotEmpty() ? source.readError() : "read error at sample " + juce::String (chunkStart);
            return false;
        }

        chunk->blocks.clear();
        for (auto index = firstBlock; blocks.start (index) < chunkStart + chunkLength; ++index)
        {
            const auto offset = static_cast<int> (blocks.start (index) - chunkStart);
            const int n = static_cast<int> (std::min (blocks.start (index + 1), chunkStart + chunkLength) - blocks.start (index));

            // The processor renders straight into the chunk: each buffer channel that a
            // file takes points at that file's channel; the others use scratch memory.
            for (int c = 0; c < bufferChannels; ++c)
                channelPointers[static_cast<size_t> (c)] = scratch.getWritePointer (c);
            for (size_t i = 0; i < plan.outputs.size(); ++i)
                for (size_t c = 0; c < plan.outputs[i]->bufferChannels.size(); ++c)
                    channelPointers[static_cast<size_t> (plan.outputs[i]->bufferChannels[c])] = chunk->files[i].getWritePointer (static_cast<int> (c), offset);

            juce::AudioBuffer<float> block (channelPointers.data(), bufferChannels, n);
            for (int c = 0; c < inputChannels; ++c)
                block.copyFrom (p.getChannelIndexInProcessBlockBuffer (true, 0, c), 0, input, c, offset, n);

            p.processBlock (block, midi);

            const auto& meters = p.getPublishedMeters();
            chunk->blocks.push_back ({ n, readQcMeters (meters), meters.inputClip.load() });
        }
        chunk->numSamples = chunkLength;
        pipeline.submit (chunk);
    }
    return true;
}

/** A store master must be measured: the stores' ceilings are checked before it is published. */
bool measuresLoudness (const RenderRequest& request)
{
    return request.measureLoudness || request.normalisation.has_value() || writesStoreMaster (request);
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

RenderResult renderPass (const RenderRequest& request, std::atomic<juce::int64>& framesDone, const Pass& pass)
{
    RenderResult result;
    result.errorFile = request.demo ? juce::String ("demo programme") : request.input.getFullPathName();

    juce::String error;
    auto source = request.demo ? makeDemoSource() : openInputFile (request.input, error);
    if (source == nullptr)
    {
        result.error = error;
        return result;
    }
    result.inputSampleRate = source->sampleRate();
    if (request.outputRate.has_value())
        source = resampleTo (std::move (source), *request.outputRate);
    result.sampleRate = source->sampleRate();
    result.lengthInSamples = source->lengthInSamples();
    result.inputChannels = source->numChannels();

    auto processor = makeProcessor();
    applyParameterValues (*processor, request.parameterValues);
    result.settings = describeSettings (*processor);
    result.parameterNames = parameterNames (*processor);
    if (writesStoreMaster (request))
        if (const auto warning = lfeBandLimitWarning (*processor); ! warning.empty())
            result.deliveryWarnings.add (warning);

    const bool stems = request.targets.stems;
    if (! processor->setBusesLayout (layoutFor (source->numChannels(), stems, stems && ! writesStoreMaster (request))))
    {
        result.error = "the processor refused the bus layout for this input";
        return result;
    }
    const double rate = source->sampleRate();
    const HostBlocks blocks (rate);
    processor->prepareToPlay (rate, blocks.maximumSize());

    auto& p = *processor;
    auto plan = planOutputs (p, request);
    auto& outputs = plan.outputs;
    PendingOutput pending (request.force);
    result.storeMaster = writesStoreMaster (request);
    if (request.adm.has_value())
        result.adm = writesStoreMaster (request) ? describeAtmosMaster (request.targets.stemObjects, request.adm->positions)
                                                 : describeMaster (request.targets.stemObjects, request.adm->positions);
    if (pass.write && ! openWriters (plan, pending, request, rate, result))
        return result;

    QcCollector qc (plan.channelNames, rate, stems && request.monitor == engine::MonitorMode::bed);
    const int inputChannels = source->numChannels();
    const int chunkCapacity = blocks.maximumSize() * blocksPerRead;

    std::vector<RenderedChunk> slots (chunkSlots);
    for (auto& slot : slots)
    {
        slot.input.setSize (inputChannels, chunkCapacity);
        for (auto& out : outputs)
            slot.files.emplace_back (static_cast<int> (out->bufferChannels.size()), chunkCapacity);
    }

    LoudnessMeters loudness (plan, inputChannels, static_cast<unsigned> (juce::roundToInt (rate)), result.adm);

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
        const bool measure = measuresLoudness (request);
        std::vector<ChunkPipeline<RenderedChunk>::Stage> stages { writeChunk };
        if (measure)
        {
            stages.push_back ([&loudness] (RenderedChunk& chunk) { return loudness.measureLoudness (chunk); });
            stages.push_back ([&loudness] (RenderedChunk& chunk) { return loudness.measureBedPeaks (chunk); });
        }
        ChunkPipeline<RenderedChunk> pipeline (slots, std::move (stages));
        if (! renderChunks (p, *source, plan, blocks, pipeline, result))
            return result;
        if (! pipeline.finish())
        {
            result.errorFile = writeErrorFile;
            result.error = writeError;
            return result;
        }
    }

    result.loudnessMeasured = measuresLoudness (request);
    if (result.loudnessMeasured)
        loudness.finish (result);
    if (pass.write && result.adm.has_value() && ! completeAdmChunks (*outputs[0], request, result, rate))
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
    if (pass.write && writesStoreMaster (request) && ! meetsStoreLimits (request, result, *outputs[0]))
        return result;
    if (pass.write && ! pending.commit (result.errorFile, result.error))
        return result;

    result.qc = qc.finish();
    result.ok = true;
    return result;
}

/** One pass, or with a normalisation request the measuring pass and the writing pass. */
RenderResult renderPasses (const RenderRequest& request, std::atomic<juce::int64>& framesDone)
{
    if (! request.normalisation.has_value())
        return renderPass (request, framesDone, {});

    // The engine is deterministic: a first pass measures the bed, a second one writes every
    // output with the one gain that brings the bed (an ADM master with stem objects: the whole
    // programme) to the target.
    auto measured = renderPass (request, framesDone, { 1.0f, false });
    if (! measured.ok)
        return measured;
    const auto plan = planNormalisation (*request.normalisation, measured.outputLoudness,
                                         measured.programmeLoudness.has_value() ? &*measured.programmeLoudness : nullptr,
                                         writesStoreMaster (request) ? &storeLoudnessCeilings : nullptr);
    if (! plan.ok)
    {
        measured.ok = false;
        measured.error = plan.error;
        return measured;
    }
    auto written = renderPass (request, framesDone, { static_cast<float> (juce::Decibels::decibelsToGain (plan.gainDb)), true });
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
    auto result = renderPasses (request, framesDone);
    result.finishedAt = renderEndTime();
    return result;
}
} // namespace hvup::render
