/*
 * Renders a fixed synthetic programme through a hosted plug-in under a table of settings, and
 * compares two sets of such renders. Both halves walk the same table: it gives the file names and,
 * through channelsOf, the channel count used to split the headerless files again. Renders are
 * therefore comparable only if both were made with the same table, programme and channel layouts.
 * Rendering stops at the first failure, while comparing goes on through the remaining settings and
 * reports each.
 */
#include "RegressionRender.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace hvhost
{
namespace
{
using Set = juce::AudioChannelSet;

/** A parameter moved by automation before the given block of the run. */
struct Automation
{
    // Counted in blocks of the setting's own size, from 0. It must be below the run's block count,
    // or the change is never applied.
    int block;
    const char* parameter;
    float normalised;
};

// The name is also the file name of the render, so it must be unique in the table.
struct Setting
{
    const char* name;
    double sampleRate;
    int blockSize;
    bool stems;
    std::vector<Automation> automation; // block 0: the setting itself, later: changes in the run
};

// Gives 140 blocks at 48000 Hz with 512 samples (72000 / 512, rounded down), which bounds the
// block numbers usable in the automation below.
constexpr double programmeSeconds = 1.5;

// Each setting changes something audible part-way, so that a change of parameter inside a
// run (smoothing, crossfades, filters re-designed) is compared as well as the steady state.
const std::vector<Setting> settings {
    { "defaults", 48000.0, 512, false, { { 70, "Separation", 0.9f }, { 100, "Output Gain", 0.3f } } },
    { "stems", 48000.0, 512, true, { { 0, "Center Mode", 0.5f }, { 60, "Stem Mode", 0.0f }, { 100, "Stem Mode", 1.0f }, { 110, "Direct Stem Trim", 0.4f } } },
    { "binaural", 44100.0, 100, true, { { 0, "Monitor", 1.0f }, { 300, "LFE Phase", 0.8f }, { 450, "Decorrelation", 1.0f } } },
    { "itu-downmix", 48000.0, 256, false, { { 0, "Monitor", 0.3f }, { 0, "Downmix Include LFE", 1.0f }, { 150, "Downmix Compatibility", 1.0f } } },
    { "lfe-send", 96000.0, 333, true, { { 0, "Stem Mode", 0.0f }, { 0, "LFE Mode", 0.5f }, { 0, "LFE Slope", 0.0f }, { 0, "LFE Gain", 0.9f }, { 200, "LFE Low Pass", 0.1f }, { 300, "Rear High Cut", 0.2f } } },
    { "presets-and-bypass", 48000.0, 480, true, { { 0, "Preset", 0.3f }, { 50, "Preset", 1.0f }, { 90, "Bypass", 1.0f }, { 110, "Bypass", 0.0f }, { 130, "Kill", 1.0f } } },
};

/** A stereo programme made with nothing but additions and multiplications (a rotating
    phasor for the bass, the framework's seeded random numbers for the rest), so that both
    platforms feed the plug-in the same samples whatever their maths libraries do. */
juce::AudioBuffer<float> makeProgramme (int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    // The 55 Hz phase advance per sample, about 0.0072 radians at 48000 Hz. The short series below
    // rely on it being this small.
    const double step = 2.0 * juce::MathConstants<double>::pi * 55.0 / sampleRate;
    // cos and sin of the step by their series: exact enough, and the same on every platform.
    const double c = 1.0 - step * step / 2.0 + step * step * step * step / 24.0;
    const double s = step - step * step * step / 6.0 + step * step * step * step * step / 120.0;
    double re = 1.0, im = 0.0;
    // The fixed seed makes each call repeat the same noise. Three numbers are drawn per sample in
    // the order common, left, right; changing that order or count changes the whole programme and
    // breaks comparison with older renders.
    juce::Random random (2024);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto bass = 0.3f * (float) im;
        const auto common = 0.1f * (random.nextFloat() * 2.0f - 1.0f);
        buffer.setSample (0, i, bass + common + 0.15f * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (1, i, 0.8f * bass + common - 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        // One rotation of the phasor. The new real part is held back because the imaginary part
        // still needs the old one.
        const double nextRe = re * c - im * s;
        im = re * s + im * c;
        re = nextRe;
    }
    // A transient in the middle, for the detectors.
    for (int i = numSamples / 2; i < numSamples / 2 + 64; ++i)
        buffer.setSample (0, i, 0.9f), buffer.setSample (1, i, 0.9f);
    return buffer;
}

// Disabled buses are still listed, since a layout needs an entry for each of the plug-in's buses,
// in bus order.
juce::AudioProcessor::BusesLayout layoutFor (bool stems)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    if (stems)
        layout.outputBuses.addArray ({ Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono() });
    else
        layout.outputBuses.addArray ({ Set::create7point1point4(), Set::disabled(), Set::disabled(), Set::disabled() });
    return layout;
}

// Must agree with layoutFor: 7.1.4 is 12 channels, and the stems add 2 + 2 + 1 to make 17.
int channelsOf (const Setting& setting) { return setting.stems ? 17 : 12; }

// Exact match on the displayed name, first hit wins; null when there is none, which renderSetting
// reports as an error.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// Loads a fresh instance for each setting, so that parameters and filter or delay states left by
// one run cannot leak into the next.
bool renderSetting (const juce::File& bundle, const Setting& setting, const juce::File& file, juce::String& error)
{
    auto loaded = loadVst3 (bundle, setting.sampleRate, setting.blockSize);
    if (loaded.instance == nullptr)
        return (error = loaded.error), false;
    auto& plugin = *loaded.instance;
    // The layout is set before prepareToPlay, so that the plug-in prepares for the channels it
    // will really process.
    if (! plugin.setBusesLayout (layoutFor (setting.stems)))
        return (error = juce::String (setting.name) + ": the layout was refused"), false;
    plugin.prepareToPlay (setting.sampleRate, setting.blockSize);

    // A trailing partial block is dropped: at 48000 Hz with 512 samples, 140 blocks use 71680 of
    // the 72000 samples.
    const int numBlocks = (int) (programmeSeconds * setting.sampleRate) / setting.blockSize;
    const auto programme = makeProgramme (numBlocks * setting.blockSize, setting.sampleRate);
    const int outputs = plugin.getTotalNumOutputChannels();
    // Processing is in place, so the buffer must hold the two input channels as well as the
    // outputs.
    juce::AudioBuffer<float> block (juce::jmax (2, outputs), setting.blockSize);
    std::vector<float> interleaved ((size_t) (outputs * setting.blockSize));
    juce::MidiBuffer midi;
    // The output stream appends to an existing file, so an earlier render has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return (error = "cannot write " + file.getFullPathName()), false;

    for (int b = 0; b < numBlocks; ++b)
    {
        // Changes take effect at block boundaries, before the block is processed; entries with the
        // same block number are applied in table order.
        for (const auto& a : setting.automation)
            if (a.block == b)
            {
                auto* p = parameterNamed (plugin, a.parameter);
                if (p == nullptr)
                    return (error = juce::String ("no parameter ") + a.parameter), false;
                p->setValueNotifyingHost (a.normalised);
            }
        // The buffer still holds the previous block's output, which would otherwise be fed back in
        // as input or left in the other channels.
        block.clear();
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, programme, c, b * setting.blockSize, setting.blockSize);
        plugin.processBlock (block, midi);
        // Frame by frame: with 12 outputs, channel 3 of frame 2 lands at 2 * 12 + 3 = 27.
        for (int i = 0; i < setting.blockSize; ++i)
            for (int c = 0; c < outputs; ++c)
                interleaved[(size_t) (i * outputs + c)] = block.getSample (c, i);
        out.write (interleaved.data(), interleaved.size() * sizeof (float));
    }
    plugin.releaseResources();
    return true;
}

// A missing or unreadable file gives an empty vector, which the comparison reports as a failure.
// Bytes beyond the last whole float are ignored.
std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    return samples;
}

// Zero is handled apart because its logarithm is not finite; 0.001 gives -60.0 dB.
juce::String decibels (double magnitude)
{
    return magnitude > 0.0 ? juce::String (20.0 * std::log10 (magnitude), 1) + " dB" : juce::String ("-inf dB");
}

/** Two silent renders would compare bit-identical: every setting must sound on at least two
    channels (the monitor modes put their fold-down on the first two alone). */
constexpr double soundingPeak = 1.0e-3;
constexpr int minimumSoundingChannels = 2;
} // namespace

bool renderRegressionProgramme (const juce::File& bundle, const juce::File& outputDirectory, juce::String& error)
{
    if (! outputDirectory.createDirectory())
        return (error = "cannot create " + outputDirectory.getFullPathName()), false;
    for (const auto& setting : settings)
    {
        const auto file = outputDirectory.getChildFile (juce::String (setting.name) + ".f32");
        if (! renderSetting (bundle, setting, file, error))
            return false;
        std::cout << file.getFullPathName() << " " << channelsOf (setting) << " channels at " << setting.sampleRate << " Hz\n";
    }
    return true;
}

bool compareRegressionRenders (const juce::File& first, const juce::File& second, double limitDb)
{
    bool allMatch = true, allIdentical = true;
    // Decibels to linear amplitude: -120 dB becomes 0.000001, compared directly with sample
    // differences.
    const double limit = std::pow (10.0, limitDb / 20.0);
    for (const auto& setting : settings)
    {
        const auto name = juce::String (setting.name) + ".f32";
        const auto a = readFloats (first.getChildFile (name)), b = readFloats (second.getChildFile (name));
        const int channels = channelsOf (setting);
        // Catches a missing file, renders of different length and data that is not a whole number
        // of frames. The loop over channels relies on this, as it indexes both vectors by the size
        // of the first.
        if (a.empty() || a.size() != b.size() || a.size() % (size_t) channels != 0)
        {
            std::cout << setting.name << ": FAIL, " << a.size() << " against " << b.size() << " samples\n";
            allMatch = false;
            continue;
        }
        std::cout << setting.name << " (" << a.size() / (size_t) channels << " frames)\n";
        int sounding = 0;
        for (int c = 0; c < channels; ++c)
        {
            double peak = 0.0, difference = 0.0;
            // Steps through one channel of the interleaved data: with 17 channels, channel 2 is at
            // 2, 19, 36 and so on.
            for (size_t i = (size_t) c; i < a.size(); i += (size_t) channels)
            {
                peak = std::max (peak, (double) std::abs (a[i]));
                difference = std::max (difference, (double) std::abs (a[i] - b[i]));
            }
            // The peak is taken from the first render only; 0.001, or -60 dB, already counts as
            // sounding.
            sounding += peak >= soundingPeak ? 1 : 0;
            const bool matches = difference <= limit;
            allMatch = allMatch && matches;
            allIdentical = allIdentical && difference == 0.0;
            std::cout << "  channel " << juce::String (c).paddedLeft (' ', 2) << "  peak " << decibels (peak).paddedLeft (' ', 9)
                      << "  difference " << (difference == 0.0 ? juce::String ("bit-identical") : decibels (difference))
                      << (matches ? "" : "  FAIL") << "\n";
        }
        // Fails the setting even if its renders are bit-identical.
        if (sounding < minimumSoundingChannels)
        {
            std::cout << "  FAIL: only " << sounding << " channels sound\n";
            allMatch = false;
        }
    }
    std::cout << (allIdentical ? "all renders bit-identical" : "renders differ") << "; "
              << (allMatch ? "every channel within " : "NOT every channel within ") << limitDb << " dB\n";
    return allMatch;
}
} // namespace hvhost
