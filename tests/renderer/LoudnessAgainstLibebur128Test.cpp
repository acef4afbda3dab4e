// The renderer's own BS.1770-4 loudness against libebur128 as an independent referee: the
// same K-weighting re-derived for each rate, the same channel weights and gates.
#include "renderer/render/LoudnessMeter.h"
#include "tests/support/TestSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

namespace
{
using Audio = std::vector<std::vector<float>>;

struct Figures
{
    double integratedLufs, rangeLu, maxMomentaryLufs, maxShortTermLufs;
};

/** libebur128's position for a renderer channel name: its M+-110 types are the ones it
    weighs by 1.41. */
int libebur128Channel (const std::string& name)
{
    if (name == "LFE")
        return EBUR128_UNUSED;
    if (name == "SL")
        return EBUR128_Mp110;
    if (name == "SR")
        return EBUR128_Mm110;
    return EBUR128_LEFT;
}

Figures measureWithLibebur128 (const Audio& audio, const std::vector<std::string>& names, int rate)
{
    const size_t channels = names.size();
    auto* meter = ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned> (rate), EBUR128_MODE_I | EBUR128_MODE_LRA);
    for (size_t c = 0; c < channels; ++c)
        ebur128_set_channel (meter, static_cast<unsigned> (c), libebur128Channel (names[c]));
    Figures f { 0.0, 0.0, -HUGE_VAL, -HUGE_VAL };
    // Fed in 100 ms steps, read after each for the maxima.
    const size_t hop = static_cast<size_t> (rate / 10);
    std::vector<float> interleaved (hop * channels);
    for (size_t at = 0; at + hop <= audio[0].size(); at += hop)
    {
        for (size_t i = 0; i < hop; ++i)
            for (size_t c = 0; c < channels; ++c)
                interleaved[i * channels + c] = audio[c][at + i];
        ebur128_add_frames_float (meter, interleaved.data(), hop);
        double momentary = -HUGE_VAL, shortTerm = -HUGE_VAL;
        ebur128_loudness_momentary (meter, &momentary);
        ebur128_loudness_shortterm (meter, &shortTerm);
        f.maxMomentaryLufs = std::max (f.maxMomentaryLufs, momentary);
        f.maxShortTermLufs = std::max (f.maxShortTermLufs, shortTerm);
    }
    ebur128_loudness_global (meter, &f.integratedLufs);
    ebur128_loudness_range (meter, &f.rangeLu);
    ebur128_destroy (&meter);
    return f;
}

Figures measureWithOurMeter (const Audio& audio, const std::vector<std::string>& names, int rate)
{
    // In uneven pieces, as the renderer's chunks arrive.
    hvup::render::LoudnessMeter meter (names, static_cast<unsigned> (rate), hvup::render::LoudnessMeter::Measures::loudness);
    std::vector<const float*> pointers (names.size());
    for (size_t at = 0, piece = 1000; at < audio[0].size(); at += piece, piece = piece * 7 % 9000 + 300)
    {
        const auto n = std::min (piece, audio[0].size() - at);
        for (size_t c = 0; c < names.size(); ++c)
            pointers[c] = audio[c].data() + at;
        meter.add (pointers.data(), static_cast<int> (n));
    }
    const auto figures = meter.finish();
    return { figures.integratedLufs, figures.rangeLu, figures.maxMomentaryLufs, figures.maxShortTermLufs };
}

Audio sineOnEveryChannel (size_t channels, int rate, int seconds)
{
    // -23 dBFS peak, EBU Tech 3341's first test signal.
    return Audio (channels, testsupport::sine (1000.0, std::pow (10.0, -23.0 / 20.0), rate * seconds, rate));
}

/** Pink noise in level steps, each channel 2 dB below the one before: loud, quiet, below
    the absolute gate (-70 LUFS), middling, then 20 dB under the loud part, where the
    relative gate of the integrated loudness (-10 LU) drops it but that of the loudness
    range (-20 LU) keeps part of it. */
Audio pinkNoiseInSteps (size_t channels, int rate)
{
    struct Step
    {
        int seconds;
        double gainDb;
    };
    const std::vector<Step> steps { { 6, -12.0 }, { 4, -30.0 }, { 3, -95.0 }, { 6, -20.0 }, { 4, -32.0 } };
    int total = 0;
    for (const auto& s : steps)
        total += s.seconds;
    Audio audio;
    for (size_t c = 0; c < channels; ++c)
    {
        auto noise = testsupport::pinkNoise (rate * total, 40u + static_cast<unsigned> (c));
        size_t at = 0;
        for (const auto& s : steps)
        {
            const auto gain = static_cast<float> (std::pow (10.0, (s.gainDb - 2.0 * static_cast<double> (c)) / 20.0));
            for (size_t i = 0; i < static_cast<size_t> (s.seconds * rate); ++i)
                noise[at++] *= gain;
        }
        audio.push_back (std::move (noise));
    }
    return audio;
}

const std::vector<std::string> stereo { "L", "R" };
const std::vector<std::string> fivePointOne { "FL", "FR", "FC", "LFE", "SL", "SR" };
const std::vector<std::string> sevenOneFour { "FL", "FR", "FC", "LFE", "BL", "BR", "SL", "SR", "TFL", "TFR", "TBL", "TBR" };
} // namespace

TEST (LoudnessMeter, AgreesWithLibebur128WithinFiveHundredthsOfALu)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> channels;
        int rate;
        Audio audio;
    };
    const std::vector<Case> cases {
        { "1 kHz sine, stereo, 48 kHz", stereo, 48000, sineOnEveryChannel (2, 48000, 10) },
        { "pink noise in steps, stereo, 48 kHz", stereo, 48000, pinkNoiseInSteps (2, 48000) },
        { "pink noise in steps, 5.1, 44.1 kHz", fivePointOne, 44100, pinkNoiseInSteps (6, 44100) },
        { "pink noise in steps, 7.1.4, 96 kHz", sevenOneFour, 96000, pinkNoiseInSteps (12, 96000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto reference = measureWithLibebur128 (c.audio, c.channels, c.rate);
        const auto measured = measureWithOurMeter (c.audio, c.channels, c.rate);
        EXPECT_NEAR (measured.integratedLufs, reference.integratedLufs, 0.05);
        EXPECT_NEAR (measured.rangeLu, reference.rangeLu, 0.05);
        EXPECT_NEAR (measured.maxMomentaryLufs, reference.maxMomentaryLufs, 0.05);
        EXPECT_NEAR (measured.maxShortTermLufs, reference.maxShortTermLufs, 0.05);
        std::cout << c.name << ": integrated " << measured.integratedLufs << " vs " << reference.integratedLufs << " LUFS, range "
                  << measured.rangeLu << " vs " << reference.rangeLu << " LU, max momentary " << measured.maxMomentaryLufs << " vs "
                  << reference.maxMomentaryLufs << ", max short-term " << measured.maxShortTermLufs << " vs " << reference.maxShortTermLufs
                  << " LUFS\n";
    }
}

TEST (LoudnessMeter, ASineOfMinus23DbfsOnBothStereoChannelsReadsMinus23Lufs)
{
    // The calibration of BS.1770-4 and EBU Tech 3341: a 1 kHz sine reads its own level in
    // dBFS on one channel less 3.01 dB, so -23 dBFS on both channels reads -23.0 LUFS; it is
    // steady, so its loudness range is nil.
    const auto measured = measureWithOurMeter (sineOnEveryChannel (2, 48000, 10), stereo, 48000);
    EXPECT_NEAR (measured.integratedLufs, -23.0, 0.05);
    EXPECT_NEAR (measured.maxShortTermLufs, -23.0, 0.05);
    EXPECT_NEAR (measured.rangeLu, 0.0, 0.05);
}
