/*
 * Turns an ADM master's description and loudness into plain facts, holds them against the delivery
 * limits, and judges the LFE filter from the plug-in's settings. storeMasterFacts gathers the
 * numbers and storeLimitViolations tests them, putting what it finds into readable lines. The LFE
 * warning takes a path of its own: it reads parameter values, not audio, and compares two
 * calculated filter attenuations. No state is kept between calls.
 */
#include "renderer/render/StoreLimits.h"

#include "processor/ParameterIds.h"
#include "renderer/output/AtmosMaster.h"
#include "renderer/render/LimitFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hvup::render
{
namespace
{
std::string figure (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f", value);
    return text;
}
} // namespace

StoreMasterFacts storeMasterFacts (const AdmDescription& description, std::uint32_t sampleRate, int bitDepth, const LoudnessFigures& programme)
{
    StoreMasterFacts facts;
    facts.tracks = description.numTracks;
    for (const auto& object : description.objects)
    {
        // Objects are counted one by one, but of the other packs the widest is kept, not the sum:
        // a 12-channel bed beside two objects gives objects 2 and bedChannels 12, and a second
        // 12-channel bed would leave it at 12.
        if (object.pack.typeDefinition == "Objects")
            ++facts.objects;
        else
            facts.bedChannels = std::max (facts.bedChannels, static_cast<int> (object.pack.channels.size()));
    }
    facts.sampleRate = sampleRate;
    facts.bitDepth = bitDepth;
    facts.integratedLufs = programme.integratedLufs;
    facts.truePeakDbtp = programme.truePeakDbtpOverall;
    return facts;
}

std::vector<std::string> storeLimitViolations (const StoreMasterFacts& facts)
{
    std::vector<std::string> violations;
    // The figures as the report and the axml print them, to the hundredth: a master brought to
    // exactly -18 by --loudness-target is not refused for a rounding error. Silence measures
    // -inf: nothing to deliver, but nothing over a ceiling either.
    if (aboveLimit (facts.integratedLufs, storeMaxIntegratedLufs))
        violations.push_back ("integrated loudness " + limitFigureText (facts.integratedLufs) + " LKFS is above the stores' "
                              + limitFigureText (storeMaxIntegratedLufs) + " LKFS ceiling (--loudness-target -18 or lower brings it down)");
    if (aboveLimit (facts.truePeakDbtp, storeMaxTruePeakDbtp))
        violations.push_back ("true peak " + limitFigureText (facts.truePeakDbtp) + " dBTP is above the stores' " + limitFigureText (storeMaxTruePeakDbtp)
                              + " dBTP ceiling (a lower --loudness-target brings it down)");
    // These figures are whole numbers, so they are compared without rounding, and a value equal to
    // its maximum passes. No test returns early: a master that breaks several limits gets a line
    // for each.
    if (facts.tracks > atmosMaxTracks)
        violations.push_back (std::to_string (facts.tracks) + " tracks; the profile allows " + std::to_string (atmosMaxTracks));
    if (facts.objects > atmosMaxObjects)
        violations.push_back (std::to_string (facts.objects) + " objects; the profile allows " + std::to_string (atmosMaxObjects));
    if (facts.bedChannels > atmosMaxBedChannels)
        violations.push_back ("a bed of " + std::to_string (facts.bedChannels) + " channels; the profile allows " + std::to_string (atmosMaxBedChannels));
    if (facts.sampleRate != 48000 && facts.sampleRate != 96000)
        violations.push_back (std::to_string (facts.sampleRate) + " Hz; the profile takes 48000 or 96000 Hz");
    if (facts.bitDepth != atmosBitDepth)
        violations.push_back (std::to_string (facts.bitDepth) + "-bit samples; the profile takes " + std::to_string (atmosBitDepth) + "-bit PCM");
    return violations;
}

double lfeAttenuationOctaveAboveBandDb (double cutoffHz, int order)
{
    const double ratio = 2.0 * storeLfeBandTopHz / cutoffHz;
    // The Butterworth power response in dB, taken at 300 Hz. A 150 Hz cut-off gives ratio 2: order
    // 4 reaches -10 log10 (257), about -24.1 dB, order 2 only about -12.3 dB.
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2.0 * order));
}

std::string lfeBandLimitWarning (juce::AudioProcessor& processor)
{
    if (juce::roundToInt (plainParameterValue (processor, hvup::ids::lfeMode)) == 0)
        return {}; // no LFE at all
    const double cutoffHz = plainParameterValue (processor, hvup::ids::lfeLpf);
    const int order = juce::roundToInt (plainParameterValue (processor, hvup::ids::lfeSlope)) == 1 ? 4 : 2;
    const double reached = lfeAttenuationOctaveAboveBandDb (cutoffHz, order);
    const double required = lfeAttenuationOctaveAboveBandDb (storeLfeBandTopHz, 4);
    // Further down means more negative, hence <=. At 12 dB/oct a 75 Hz cut-off gives ratio 4 and
    // 4^4 = 2^8, so it just meets the requirement; 80 Hz reaches about -23.0 dB and is warned of.
    if (cutoffHz <= storeLfeBandTopHz && reached <= required)
        return {};
    return "the LFE low-pass (" + figure (cutoffHz) + " Hz, " + (order == 4 ? "24" : "12") + " dB/oct) is " + figure (-reached)
        + " dB down at 300 Hz, less than the " + figure (-required)
        + " dB of a 24 dB/oct low-pass at 150 Hz: the stores may find LFE content above their band (use --set lfeSlope=\"24 dB/oct\" or a lower lfeLpf)";
}
} // namespace hvup::render
