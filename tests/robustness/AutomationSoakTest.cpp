// Ten minutes of programme at each of four sample rates, blocks of 1 to 4096 samples drawn
// afresh for every call, every parameter set to a random legal value before every block,
// and the preset watcher ticking as it would: every output sample finite and below +36 dBFS,
// the meters finite, and no slow-down (denormals) by the end of the run.
#include "HostSupport.h"
#include "MeterChecks.h"
#include "ProgrammeSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr int largestBlock = 4096;
constexpr float ceilingDbfs = 36.0f;
constexpr double presetWatchSeconds = 0.083;

/** Length of each run; HALVANE_SOAK_SECONDS shortens it for a quick look. */
double soakSeconds()
{
    if (const char* text = std::getenv ("HALVANE_SOAK_SECONDS"))
        return std::max (120.0, std::atof (text));
    return 600.0;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** Each minute: 40 s of programme whose level wanders between -20 and 0 dB, a 5 s fade to
    -140 dB, then 15 s of digital silence, where decaying recursions would turn denormal. */
class SoakProgramme
{
public:
    explicit SoakProgramme (double sampleRate)
        : fs (sampleRate),
          source (sampleRate, 4)
    {}

    /** Renders n samples and says whether they were all silence. */
    bool render (float* left, float* right, int n)
    {
        source.render (left, right, n);
        bool silent = true;
        for (int i = 0; i < n; ++i, ++position)
        {
            const double t = std::fmod (static_cast<double> (position) / fs, 60.0);
            double gain;
            if (t < 40.0)
                gain = std::pow (10.0, (-10.0 + 10.0 * std::sin (0.3 * static_cast<double> (position) / fs)) / 20.0);
            else if (t < 45.0)
                gain = std::pow (10.0, (-20.0 - 24.0 * (t - 40.0)) / 20.0);
            else
                gain = 0.0;
            left[i] = static_cast<float> (left[i] * gain);
            right[i] = static_cast<float> (right[i] * gain);
            silent = silent && gain == 0.0;
        }
        return silent;
    }

private:
    double fs;
    ProgrammeSource source;
    int64_t position = 0;
};

struct Span
{
    double cpuSeconds = 0.0;
    int64_t samples = 0;
    int64_t blocks = 0;

    void add (double seconds, int n)
    {
        cpuSeconds += seconds;
        samples += n;
        ++blocks;
    }
    double microsecondsPerBlock() const { return 1e6 * cpuSeconds / static_cast<double> (std::max<int64_t> (blocks, 1)); }
    double nanosecondsPerSample() const { return 1e9 * cpuSeconds / static_cast<double> (std::max<int64_t> (samples, 1)); }
};

struct SoakResult
{
    Span firstMinute, lastMinute, silence, programme;
    float peak = 0.0f;
    bool finite = true;
    bool metersFinite = true;
};

SoakResult soak (double sampleRate)
{
    auto processor = host::makeProcessor (host::layoutOf (host::Set::stereo(), host::Set::create7point1point4(), true, true, true));
    host::prepare (*processor, sampleRate, largestBlock);

    const int channels = host::bufferChannels (*processor);
    juce::AudioBuffer<float> storage (channels, largestBlock);
    juce::MidiBuffer midi;
    juce::Random random (static_cast<int64_t> (sampleRate));
    SoakProgramme programme (sampleRate);
    SoakResult result;

    const auto total = static_cast<int64_t> (soakSeconds() * sampleRate);
    const auto minute = static_cast<int64_t> (60.0 * sampleRate);
    const auto watchInterval = static_cast<int64_t> (presetWatchSeconds * sampleRate);
    int64_t nextWatch = watchInterval;

    for (int64_t position = 0; position < total;)
    {
        const int n = static_cast<int> (std::min<int64_t> (1 + random.nextInt (largestBlock), total - position));
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, n);
        const bool silent = programme.render (block.getWritePointer (0), block.getWritePointer (1), n);
        for (int c = 2; c < channels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.75f, n);
        host::randomiseEveryParameter (*processor, random);

        const double before = threadCpuSeconds();
        processor->processBlock (block, midi);
        const double seconds = threadCpuSeconds() - before;

        if (position < minute)
            result.firstMinute.add (seconds, n);
        if (position >= total - minute)
            result.lastMinute.add (seconds, n);
        (silent ? result.silence : result.programme).add (seconds, n);

        for (int c = 0; c < channels; ++c)
        {
            const float* out = block.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                result.finite = result.finite && std::isfinite (out[i]);
                result.peak = std::max (result.peak, std::abs (out[i]));
            }
        }
        result.metersFinite = result.metersFinite && allPublishedMetersFinite (processor->getPublishedMeters());

        position += n;
        if (position >= nextWatch)
        {
            processor->timerCallback(); // this thread is the message thread: the preset watcher's tick
            nextWatch += watchInterval;
        }
    }
    return result;
}

class AutomationSoak : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (AutomationSoak, StaysFiniteBoundedAndAsFastAtTheEndAsAtTheStart)
{
    const auto r = soak (GetParam());
    const float peakDb = 20.0f * std::log10 (std::max (r.peak, 1e-12f));

    std::printf ("[ soak     ] %.1f kHz, %.0f s: peak %.1f dBFS; per block first minute %.1f us (%.1f ns/sample, %lld blocks), "
                 "last minute %.1f us (%.1f ns/sample, %lld blocks); programme %.1f ns/sample, silence %.1f ns/sample\n",
                 GetParam() / 1000.0, soakSeconds(), peakDb, r.firstMinute.microsecondsPerBlock(), r.firstMinute.nanosecondsPerSample(),
                 static_cast<long long> (r.firstMinute.blocks), r.lastMinute.microsecondsPerBlock(), r.lastMinute.nanosecondsPerSample(),
                 static_cast<long long> (r.lastMinute.blocks), r.programme.nanosecondsPerSample(), r.silence.nanosecondsPerSample());

    EXPECT_TRUE (r.finite);
    EXPECT_LT (peakDb, ceilingDbfs);
    EXPECT_TRUE (r.metersFinite);
    // Block sizes are random, so the minutes are compared per sample processed.
    EXPECT_LT (r.lastMinute.nanosecondsPerSample(), 2.0 * r.firstMinute.nanosecondsPerSample());
    EXPECT_LT (r.silence.nanosecondsPerSample(), 2.0 * r.programme.nanosecondsPerSample());
}

INSTANTIATE_TEST_SUITE_P (Rates, AutomationSoak, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& rate) { return std::to_string (static_cast<int> (rate.param)) + "Hz"; });
