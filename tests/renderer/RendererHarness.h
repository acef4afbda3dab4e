#pragma once

// A scratch folder, test programmes written as float WAV files, and the renderer run as a
// separate program, the way a user or a batch script runs it.
#include "ExternalTools.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace rendertest
{
/** The file's channels in the order the 7.1.4 channel mask implies. */
inline const std::vector<std::string> bedChannelNames { "FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR", "TFL", "TFR", "TBL", "TBR" };
inline const char* const layout714 = "12 channels (FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR)";

inline int bedChannel (const std::string& name)
{
    for (size_t i = 0; i < bedChannelNames.size(); ++i)
        if (bedChannelNames[i] == name)
            return static_cast<int> (i);
    ADD_FAILURE() << "no channel " << name;
    return 0;
}

/** Uncorrelated noise on each side, a shared noise and a shared 50 Hz bass: direct sound,
    ambience and low end for the upmix to sort out. Deterministic for a given seed. */
inline juce::AudioBuffer<float> makeProgramme (int numChannels, int numSamples, double sampleRate, int seed = 7)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<float> (i / sampleRate);
        const float bass = 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 50.0f * t);
        const float common = 0.12f * (random.nextFloat() * 2.0f - 1.0f);
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, bass + common + 0.15f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return buffer;
}

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/renderer-test-XXXXXX";
        ASSERT_NE (::mkdtemp (pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override { runShell ("chmod -R u+w " + quote (folder) + "; rm -rf " + quote (folder)); }

    std::string path (const std::string& name) const { return folder + "/" + name; }

    /** Writes a 32-bit float WAV with JUCE's writer (not the renderer's). */
    std::string writeInput (const std::string& name, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto file = juce::File (path (name));
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
        }
        return file.getFullPathName().toStdString();
    }

    std::string writeProgramme (const std::string& name, int numChannels, int numSamples, double sampleRate, int seed = 7)
    {
        return writeInput (name, makeProgramme (numChannels, numSamples, sampleRate, seed), sampleRate);
    }

    /** The command that starts halvane-upmix. */
    static std::string program() { return quote (HALVANE_UPMIX_PROGRAM); }

    /** Runs halvane-upmix with the given (already quoted) arguments. */
    static RunResult render (const std::string& arguments) { return runShell (program() + " " + arguments); }

    /** stderr without the framework's version banner, which JUCE prints at start-up in debug
        builds (the sanitizer tree) unless JUCE_DISABLE_JUCE_VERSION_PRINTING is set. */
    static std::string ownErrorOutput (const std::string& err)
    {
        const std::string banner = "JUCE v";
        if (err.rfind (banner, 0) == 0)
            return err.substr (std::min (err.size(), err.find ('\n') + 1));
        return err;
    }

    /** Every name in the folder, hidden files included. */
    std::set<std::string> folderContents (const std::string& name = {}) const
    {
        std::set<std::string> names;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (name.empty() ? folder : path (name)), false, "*",
                                                                juce::File::findFilesAndDirectories))
            names.insert (entry.getFile().getFileName().toStdString());
        return names;
    }

    std::string folder;
};
} // namespace rendertest
