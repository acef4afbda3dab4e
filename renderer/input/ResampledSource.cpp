/*
 * Wraps another source and delivers its audio at a new rate, as a stream pulled by the reader.
 * Each read takes blocks from the wrapped source through soxr into a queue of pending frames until
 * the queue holds enough, copies out its front and moves the rest down. The resampler keeps state
 * from block to block, so reads must start at sample 0 and follow on from one another. A failure
 * found here is kept as text; without one, the wrapped source's own read error shows through.
 */
#include "renderer/input/ResampledSource.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace hvup::render
{
namespace
{
struct SoxrDeleter
{
    void operator() (soxr_t resampler) const noexcept { soxr_delete (resampler); }
};
using SoxrPtr = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

class ResampledSource final : public ProgrammeSource
{
public:
    // The source member is declared first, so the later initialisers can read it once input has
    // been moved from. The length is rounded: 44101 frames at 44100 Hz become 48001 at 48000 Hz.
    ResampledSource (std::unique_ptr<ProgrammeSource> input, double outputRate)
        : source (std::move (input)),
          rate (outputRate),
          length (std::llround (static_cast<double> (source->lengthInSamples()) * outputRate / source->sampleRate())),
          inputBlock (source->numChannels(), inputFrames),
          pending (source->numChannels(), 0)
    {
        // The _S formats are split ones, one pointer per channel, which matches the planar
        // AudioBuffer and the pointer arrays given to soxr_process.
        const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
        const auto runtime = soxr_runtime_spec (1); // renders already run one per core
        soxr_error_t error = nullptr;
        resampler.reset (soxr_create (source->sampleRate(), outputRate, static_cast<unsigned> (source->numChannels()), &error, &io, &quality,
                                      &runtime));
        // A constructor cannot return the error, so a null resampler stands for it: every read
        // then fails and readError() gives the text.
        if (error != nullptr)
        {
            failure = juce::String ("resampler: ") + error;
            resampler.reset();
        }
    }

    int numChannels() const override { return source->numChannels(); }
    double sampleRate() const override { return rate; }
    juce::int64 lengthInSamples() const override { return length; }
    juce::String readError() const override { return failure.isNotEmpty() ? failure : source->readError(); }

    bool read (juce::AudioBuffer<float>& destination, juce::int64 start, int numSamples) override
    {
        if (resampler == nullptr)
            return false;
        if (start != delivered)
        {
            failure = "resampled input read out of order at sample " + juce::String (start);
            return false;
        }
        // One block may yield fewer frames than asked for, or none while the filter fills, so this
        // repeats until the queue suffices or the flush has run dry.
        while (pendingFrames < numSamples && ! drained)
            if (! resampleMore())
                return false;

        // The resampler may end a few samples short of the rounded length: silence fills it.
        const int available = std::min (pendingFrames, numSamples);
        for (int c = 0; c < numChannels(); ++c)
        {
            destination.copyFrom (c, 0, pending, c, 0, available);
            destination.clear (c, available, numSamples - available);
        }
        consume (available);
        // Counts the silent padding too, so that the next read in sequence still matches.
        delivered += numSamples;
        return true;
    }

private:
    static constexpr int inputFrames = 8192;

    /** Feeds the next input block (or, past the input's end, flushes the resampler) and
        appends what comes out to the pending frames. */
    bool resampleMore()
    {
        const auto inputLength = source->lengthInSamples();
        // An input of 20000 frames is fed as 8192, 8192 and 3616; after that frames is 0, which
        // selects the flush below.
        const auto frames = static_cast<int> (std::min<juce::int64> (inputFrames, inputLength - consumedInput));
        if (frames > 0 && ! source->read (inputBlock, consumedInput, frames))
            return false;

        // At most this many frames come out of `frames` in, plus the filter's tail on a flush.
        const int room = static_cast<int> (std::ceil (inputFrames * rate / source->sampleRate())) + 4096;
        // Keeps the frames already queued and reuses the allocation where it can. It has to come
        // before the write pointers are taken, because growing may move the storage. From 44100 to
        // 48000 Hz, room is 8917 + 4096 = 13013 frames.
        pending.setSize (numChannels(), pendingFrames + room, true, false, true);
        std::vector<const float*> in (static_cast<size_t> (numChannels()));
        std::vector<float*> out (static_cast<size_t> (numChannels()));
        for (int c = 0; c < numChannels(); ++c)
        {
            in[static_cast<size_t> (c)] = inputBlock.getReadPointer (c);
            out[static_cast<size_t> (c)] = pending.getWritePointer (c, pendingFrames);
        }
        size_t used = 0, made = 0;
        // A null input tells soxr that the stream has ended, so it gives out what its filter still
        // holds.
        const auto error = frames > 0 ? soxr_process (resampler.get(), in.data(), static_cast<size_t> (frames), &used, out.data(),
                                                      static_cast<size_t> (room), &made)
                                      : soxr_process (resampler.get(), nullptr, 0, nullptr, out.data(), static_cast<size_t> (room), &made);
        if (error != nullptr)
        {
            failure = juce::String ("resampler: ") + error;
            return false;
        }
        consumedInput += frames;
        pendingFrames += static_cast<int> (made);
        // The tail may take several flush calls, so only a flush that yields nothing ends the
        // stream.
        drained = frames == 0 && made == 0;
        return true;
    }

    void consume (int frames)
    {
        // The frames kept and their new place can overlap, hence memmove rather than memcpy.
        const int left = pendingFrames - frames;
        for (int c = 0; c < numChannels() && left > 0; ++c)
            std::memmove (pending.getWritePointer (c), pending.getReadPointer (c, frames), sizeof (float) * static_cast<size_t> (left));
        pendingFrames = left;
    }

    std::unique_ptr<ProgrammeSource> source;
    double rate;
    juce::int64 length;
    SoxrPtr resampler;
    juce::AudioBuffer<float> inputBlock, pending;
    int pendingFrames = 0;
    juce::int64 consumedInput = 0, delivered = 0;
    bool drained = false;
    juce::String failure;
};
} // namespace

std::unique_ptr<ProgrammeSource> resampleTo (std::unique_ptr<ProgrammeSource> source, double outputRate)
{
    // A null source comes back as null, so the result of a failed open can be passed straight in.
    if (source == nullptr || source->sampleRate() == outputRate)
        return source;
    return std::make_unique<ResampledSource> (std::move (source), outputRate);
}
} // namespace hvup::render
