// Masters from a mix's stems (--mix-stems): six stems of different kinds, each with the role its
// name gives it, become one master whose every track is the sum of the stems rendered one by one
// with their roles' settings; the object tracks are the stems' own; a set of one stem is the
// single-file render, byte for byte. The files are read by sox and ffprobe and the stores'
// masters by the profile checker.
#include "AtmosProfileCheck.h"
#include "RendererHarness.h"

#include <algorithm>
#include <cmath>

using namespace rendertest;

namespace
{
constexpr double rate = 48000.0;
constexpr int frames = 96000;
constexpr float lsb24 = 1.0f / 8388608.0f;

/** The plain 7.1.4 file's channels in the store master's track order. */
const std::vector<int> masterTrackToPlainChannel { 0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11 };

/** One stem of the test's mix: its file name, its signal and the settings of the role that
    name gives it, as a single-file render takes them. */
struct TestStem
{
    std::string file, role, settings;
    bool objects;
    juce::AudioBuffer<float> audio;
};

float sine (double frequency, int i) { return static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate)); }

/** A voice-like tone with vibrato, centred; a lead line panned a little right; drum hits of
    noise; a mono 55 Hz bass; a three-note chord; and wide, decorrelated reverb-like noise. */
std::vector<TestStem> makeStems()
{
    juce::Random random (11);
    auto buffer = [] (int channels) { return juce::AudioBuffer<float> (channels, frames); };
    std::vector<TestStem> stems {
        { "LeadVox.wav", "lead-vocal", "--preset \"Vocal Upfront\" --set lfeMode=Off", true, buffer (2) },
        { "GtrSolo.wav", "solo", "--preset \"Vocal Upfront\" --set lfeMode=Off", true, buffer (2) },
        { "Drums.wav", "drums", "--preset \"Music Bed 7.1.4\"", false, buffer (2) },
        { "Bass.wav", "bass", "--preset \"LFE Split 80\"", false, buffer (1) },
        { "Keys.wav", "keys", "--preset \"Height Lift\"", false, buffer (2) },
        { "Reverb.wav", "returns", "--preset \"Ambient Bloom\" --set lfeMode=Off", false, buffer (2) },
    };
    for (int i = 0; i < frames; ++i)
    {
        const float vibrato = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 * i / rate + 0.02 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * i / rate))));
        stems[0].audio.setSample (0, i, 0.05f * vibrato);
        stems[0].audio.setSample (1, i, 0.05f * vibrato);
        stems[1].audio.setSample (0, i, 0.02f * sine (660.0, i));
        stems[1].audio.setSample (1, i, 0.04f * sine (660.0, i));
        const float hit = (i % 12000) < 1200 ? 0.08f * (random.nextFloat() * 2.0f - 1.0f) * (1.0f - (i % 12000) / 1200.0f) : 0.0f;
        stems[2].audio.setSample (0, i, hit);
        stems[2].audio.setSample (1, i, 0.8f * hit);
        stems[3].audio.setSample (0, i, 0.08f * sine (55.0, i));
        const float chord = 0.015f * (sine (261.6, i) + sine (329.6, i) + sine (392.0, i));
        stems[4].audio.setSample (0, i, chord);
        stems[4].audio.setSample (1, i, chord);
        stems[5].audio.setSample (0, i, 0.01f * (random.nextFloat() * 2.0f - 1.0f));
        stems[5].audio.setSample (1, i, 0.01f * (random.nextFloat() * 2.0f - 1.0f));
    }
    return stems;
}

/** Adds b to a, sample by sample. */
void addTo (std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return a.size() == b.size() ? largest : 1.0f;
}

std::vector<std::vector<float>> silence (int channels) { return std::vector<std::vector<float>> (static_cast<size_t> (channels), std::vector<float> (frames, 0.0f)); }
} // namespace

class MixStemTest : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // In the folder's order, by name, which is the order of the master's objects.
        stems = makeStems();
        std::sort (stems.begin(), stems.end(), [] (const TestStem& a, const TestStem& b) { return a.file < b.file; });
        juce::File (path ("song")).createDirectory();
        for (const auto& stem : stems)
            writeInput ("song/" + stem.file, stem.audio, rate);
        juce::File (path ("song/track sheet.txt")).replaceWithText ("not a stem\n");
    }

    /** A stem rendered on its own with its role's settings, as 32-bit float. */
    std::string renderAlone (const TestStem& stem, const std::string& options, const std::string& name)
    {
        const auto out = path (name);
        const auto run = render (quote (path ("song/" + stem.file)) + " " + stem.settings + " " + options + " --bits 32f -q -o " + quote (out));
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return out;
    }

    std::vector<TestStem> stems;
};

TEST_F (MixStemTest, ThePlainMasterIsTheSumOfTheStemsRenderedOneByOne)
{
    const auto run = render ("--mix-stems " + quote (path ("song")) + " --bits 32f -q");
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto master = path ("song-714.wav");
    EXPECT_EQ (probeStream (master)["channels"], "12");

    // Every stem named its role; the text file was not taken as a stem.
    for (const auto& stem : stems)
        EXPECT_NE (run.out.find ("mix stem           " + stem.file + ": " + stem.role + " (bed)"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("not stems, ignored track sheet.txt"), std::string::npos) << run.out;

    auto expected = silence (12);
    for (size_t s = 0; s < stems.size(); ++s)
    {
        const auto alone = decodeWithFfmpeg (renderAlone (stems[s], "", "alone-" + std::to_string (s) + ".wav"), 12);
        for (size_t c = 0; c < 12; ++c)
            addTo (expected[c], alone[c]);
    }
    // FFmpeg, which decodes 32-bit float exactly (sox takes it through its 32-bit integers).
    const auto tracks = decodeWithFfmpeg (master, 12);
    ASSERT_EQ (tracks.size(), 12u);
    for (size_t c = 0; c < 12; ++c)
    {
        ASSERT_GT (energy (expected[c]), 0.0) << bedChannelNames[c];
        EXPECT_LT (differenceDb (tracks[c], expected[c]), -120.0) << bedChannelNames[c];
    }
}

TEST_F (MixStemTest, AStoreMasterFromStemsHasTheSummedBedAndEachLeadStemsObjects)
{
    // --adm with BS.2076's common definitions and --adm-profile atmos for the stores: the bed is
    // the stems' beds summed; the solo and the lead vocal (in the folder's order) add their
    // direct and ambience pairs.
    struct Case
    {
        const char* name;
        std::string options;
        bool storeMaster;
    };
    const std::vector<Case> cases {
        { "BS.2076", "--adm", false },
        { "store master", "--adm-profile atmos", true },
    };

    // Each stem alone: its full render, and for a stem with objects its bed without them and
    // its direct and ambience stems; in a master its LFE stays in the bed.
    std::vector<std::vector<std::vector<float>>> full, stemBed, direct, ambience;
    for (size_t s = 0; s < stems.size(); ++s)
    {
        const auto name = "alone-" + std::to_string (s) + ".wav";
        full.push_back (decodeWithFfmpeg (renderAlone (stems[s], "", name), 12));
        if (! stems[s].objects)
            continue;
        const auto split = renderAlone (stems[s], "--stems", "split-" + name);
        stemBed.push_back (decodeWithFfmpeg (split, 12));
        direct.push_back (decodeWithFfmpeg (juce::File (split).getSiblingFile ("split-" + juce::File (name).getFileNameWithoutExtension() + "-direct.wav").getFullPathName().toStdString(), 2));
        ambience.push_back (decodeWithFfmpeg (juce::File (split).getSiblingFile ("split-" + juce::File (name).getFileNameWithoutExtension() + "-ambience.wav").getFullPathName().toStdString(), 2));
    }
    auto bed = silence (12);
    for (size_t s = 0, k = 0; s < stems.size(); ++s)
    {
        const auto& own = stems[s].objects ? stemBed[k++] : full[s];
        for (size_t c = 0; c < 12; ++c)
            addTo (bed[c], c == 3 ? full[s][c] : own[c]);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto master = path (std::string (c.storeMaster ? "store" : "adm") + ".wav");
        const auto run = render ("--mix-stems " + quote (path ("song")) + " " + c.options + " -q -o " + quote (master));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find ("LeadVox.wav: lead-vocal (objects and bed)"), std::string::npos) << run.out;
        EXPECT_NE (run.out.find ("GtrSolo.wav: solo (objects and bed)"), std::string::npos) << run.out;
        EXPECT_NE (run.out.find ("Drums.wav: drums (bed)"), std::string::npos) << run.out;

        Bw64File file;
        std::string error;
        ASSERT_TRUE (readBw64 (master, file, error)) << error;
        ASSERT_EQ (file.numChannels, 20) << "the bed's 12 tracks, then four objects for each of the two lead stems";
        EXPECT_EQ (probeStream (master)["channels"], "20");
        if (c.storeMaster)
            for (const auto& problem : atmosProfileProblems (file))
                ADD_FAILURE() << problem;
        EXPECT_NE (file.axml.find ("LeadVox Direct L"), std::string::npos);
        EXPECT_NE (file.axml.find ("GtrSolo Ambience R"), std::string::npos);

        // 24-bit tracks against float sums: within the last bit's rounding.
        ASSERT_GT (energy (bed[0]), 0.0);
        const auto tracks = decodeWithSox (master, 20);
        ASSERT_EQ (tracks.size(), 20u);
        for (size_t t = 0; t < 12; ++t)
        {
            const auto plain = static_cast<size_t> (c.storeMaster ? masterTrackToPlainChannel[t] : static_cast<int> (t));
            EXPECT_LE (largestDifference (tracks[t], bed[plain]), lsb24) << "bed track " << t + 1;
        }
        for (size_t k = 0; k < 2; ++k)
            for (size_t side = 0; side < 2; ++side)
            {
                ASSERT_GT (energy (direct[k][side]), 0.0);
                EXPECT_LE (largestDifference (tracks[12 + 4 * k + side], direct[k][side]), lsb24) << "direct object " << k << side;
                EXPECT_LE (largestDifference (tracks[14 + 4 * k + side], ambience[k][side]), lsb24) << "ambience object " << k << side;
            }
    }
}

TEST_F (MixStemTest, ASetOfOneStemIsTheSingleFileRenderByteForByte)
{
    // A folder named as its one stem, so that the ADM programme's name is the same too.
    juce::File (path ("Mix")).createDirectory();
    auto programme = makeProgramme (2, 48000, rate);
    programme.applyGain (0.15f); // below the stores' loudness ceiling
    const auto stem = writeInput ("Mix/Mix.wav", programme, rate);
    juce::File (path ("single")).createDirectory();
    for (const std::string options : { "", "--bits 32f", "--adm --loudness", "--adm-profile atmos --rate 96000" })
    {
        SCOPED_TRACE (options);
        // The name gives no role: the default, with its preset.
        ASSERT_EQ (render ("--mix-stems " + quote (path ("Mix")) + " " + options + " -q -f -o " + quote (path ("set.wav"))).exitCode, 0);
        ASSERT_EQ (render (quote (stem) + " --preset \"Music Bed 7.1.4\" " + options + " -q -f -o " + quote (path ("single/file.wav"))).exitCode, 0);
        EXPECT_EQ (runShell ("cmp " + quote (path ("set.wav")) + " " + quote (path ("single/file.wav"))).exitCode, 0);
    }
}

TEST_F (MixStemTest, AReferenceThatDiffersFromTheStemsSumByAKnownAmountReadsBackAsThatAmount)
{
    // The stems' sum, a mono stem in both channels, in the folder's (name) order.
    juce::AudioBuffer<float> sum (2, frames);
    sum.clear();
    for (const auto& stem : stems)
        for (int c = 0; c < 2; ++c)
            sum.addFrom (c, 0, stem.audio, std::min (c, stem.audio.getNumChannels() - 1), 0, frames);
    const auto sumEnergy = [] (const juce::AudioBuffer<float>& b) {
        double e = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                e += static_cast<double> (b.getSample (c, i)) * b.getSample (c, i);
        return e;
    };

    // Noise 30 dB below the sum's energy; the sum twice as loud; the sum without its lead vocal.
    const auto& leadVocal = *std::find_if (stems.begin(), stems.end(), [] (const TestStem& s) { return s.role == "lead-vocal"; });
    juce::AudioBuffer<float> noisy (sum), louder (sum), missing (sum), noise (2, frames);
    juce::Random random (5);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            noise.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    const auto noiseGain = static_cast<float> (std::sqrt (sumEnergy (sum) * 0.001 / sumEnergy (noise)));
    for (int c = 0; c < 2; ++c)
    {
        noisy.addFrom (c, 0, noise, c, 0, frames, noiseGain);
        missing.addFrom (c, 0, leadVocal.audio, c, 0, frames, -1.0f);
    }
    louder.applyGain (2.0f);
    juce::File (path ("masters")).createDirectory();
    writeInput ("masters/noisy.wav", noisy, rate);
    writeInput ("masters/louder.wav", louder, rate);
    writeInput ("masters/missing.wav", missing, rate);
    writeInput ("masters/exact.wav", sum, rate);
    ASSERT_EQ (runShell ("sox " + quote (path ("masters/exact.wav")) + " " + quote (path ("masters/at44k.wav")) + " rate -v 44100").exitCode, 0);

    struct Case
    {
        const char* master;
        double residualDb, tolerance, gainDb;
        bool warning;
    };
    const std::vector<Case> cases {
        { "noisy.wav", -30.0, 0.1, 0.0, false },
        { "louder.wav", -300.0, 200.0, 6.02, false }, // nothing left but float rounding
        { "missing.wav", -6.0, 6.0, -1.0, true },     // the lead vocal is about a quarter of the energy
        { "at44k.wav", -300.0, 280.0, 0.0, false },   // resampled to 48 kHz, it nulls well below the warning
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.master);
        const auto report = path (std::string (c.master) + ".json");
        const auto run = render ("--mix-stems " + quote (path ("song")) + " --reference " + quote (path ("masters/" + std::string (c.master))) + " -q -f -o "
                                 + quote (path ("master.wav")) + " --report " + quote (report));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_NE (run.out.find ("stems' sum against " + std::string (c.master) + ": null residual"), std::string::npos) << run.out;
        EXPECT_EQ (run.out.find ("reference warning: the stems do not add up to the master") != std::string::npos, c.warning) << run.out;
        const auto json = juce::JSON::parse (juce::File (report).loadFileAsString());
        const auto reference = json["files"][0]["reference"];
        const double residual = reference["nullResidualDb"].isVoid() ? 0.0 : static_cast<double> (reference["nullResidualDb"]);
        EXPECT_NEAR (residual, c.residualDb, c.tolerance);
        if (c.gainDb != -1.0)
        {
            EXPECT_NEAR (static_cast<double> (reference["gainDb"]), c.gainDb, 0.05);
        }
        EXPECT_EQ (static_cast<bool> (reference["warning"]), c.warning);
    }
}

TEST_F (MixStemTest, TheMastersQcIsThePlugInsFoldDownOfTheWholeMaster)
{
    // Two copies of one programme: the master is the single render twice over and the stems'
    // sum the programme twice over, so the master's fold-down reads as the plug-in's own QC of
    // the single render (to the meters' float rounding).
    juce::File (path ("twice")).createDirectory();
    auto programme = makeProgramme (2, 96000, rate);
    programme.applyGain (0.3f);
    writeInput ("twice/Take1.wav", programme, rate);
    writeInput ("twice/Take2.wav", programme, rate);
    ASSERT_EQ (render ("--mix-stems " + quote (path ("twice")) + " -q -o " + quote (path ("twice.wav")) + " --report " + quote (path ("twice.json"))).exitCode, 0);
    ASSERT_EQ (render (quote (path ("twice/Take1.wav")) + " --preset \"Music Bed 7.1.4\" -q -o " + quote (path ("once.wav")) + " --report " + quote (path ("once.json"))).exitCode, 0);
    const auto twice = juce::JSON::parse (juce::File (path ("twice.json")))["files"][0]["summary"];
    const auto once = juce::JSON::parse (juce::File (path ("once.json")))["files"][0]["summary"];
    for (const auto* moment : { "end", "worst" })
        for (const auto* reading : { "ituMatchPercent", "downmixErrorDb", "monoCompatibility" })
        {
            SCOPED_TRACE (std::string (moment) + " " + reading);
            EXPECT_NEAR (static_cast<double> (twice[moment][reading]), static_cast<double> (once[moment][reading]), 0.02);
        }
    EXPECT_EQ (twice["verdict"].toString(), once["verdict"].toString());

    // A bass alone, split to the LFE, folds down far from itself and warns; in the song its
    // share of the fold-down is small and the master passes: the verdict is the master's, not
    // the worst stem's.
    juce::File (path ("trio")).createDirectory();
    juce::AudioBuffer<float> bass (2, frames), voice (2, frames), room (2, frames);
    juce::Random random (3);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            bass.setSample (c, i, 0.05f * sine (55.0, i));
            voice.setSample (c, i, 0.05f * sine (330.0, i));
            room.setSample (c, i, 0.05f * (random.nextFloat() * 2.0f - 1.0f));
        }
    writeInput ("trio/Bass.wav", bass, rate);
    writeInput ("trio/LeadVox.wav", voice, rate);
    writeInput ("trio/Reverb.wav", room, rate);
    ASSERT_EQ (render ("--mix-stems " + quote (path ("trio")) + " -q -o " + quote (path ("trio.wav")) + " --report " + quote (path ("trio.json"))).exitCode, 0);
    const auto trio = juce::JSON::parse (juce::File (path ("trio.json")))["files"][0];
    ASSERT_EQ (trio["mixStems"][0]["file"].toString(), juce::String ("Bass.wav"));
    EXPECT_FALSE (static_cast<bool> (trio["mixStems"][0]["qcWorst"]["qcPass"]));
    EXPECT_EQ (trio["summary"]["verdict"].toString(), juce::String ("APPLE QC PASS"));
}
