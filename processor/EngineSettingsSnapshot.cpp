/*
 * Turns the parameter tree into the settings struct the engine takes for a block. A single
 * template, fillSettings, is run with two kinds of reader: at construction PointerFinder looks up
 * each ID and stores its pointer, and at each snapshot RawReader walks those pointers in the same
 * sequence. Because matching is by position, both passes must ask for the same parameters in the
 * same order.
 */
#include "EngineSettingsSnapshot.h"

#include "ParameterIds.h"

#include <algorithm>
#include <stdexcept>

namespace hvup
{
float readRawParameter (const juce::AudioProcessorValueTreeState& parameters, const char* id) noexcept
{
    if (auto* value = parameters.getRawParameterValue (id))
        return value->load();
    // The result cannot be told apart from a parameter that really is 0; findRawValue is the
    // strict counterpart that throws.
    return 0.0f;
}

namespace
{
const std::atomic<float>* findRawValue (const juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    auto* value = parameters.getRawParameterValue (id);
    if (value == nullptr)
    {
        jassertfalse; // every ID the engine's settings read must be in the parameter layout
        // The assertion above acts in debug builds only, so the exception is what stops
        // construction in a release build.
        throw std::invalid_argument (std::string ("the engine's settings read a parameter the tree lacks: ") + id);
    }
    return value;
}

/** Takes each parameter's raw value from the next of the source's pointers, in the order
    fillSettings asks for them. */
struct RawReader
{
    // Points at the entry the next read will use, so a reader serves one pass and a new one is
    // needed for each snapshot.
    const std::atomic<float>* const* next;

    // The ID is ignored: position alone selects the parameter, and each call moves on by one.
    float number (const char*) noexcept { return (*next++)->load(); }

    bool on (const char* id) noexcept { return number (id) > 0.5f; }

    /** A choice as its mode; an index out of range clamps to the first or the last mode. */
    template <typename Mode>
    Mode choice (const char* id, Mode lastMode) noexcept
    {
        const auto lastIndex = static_cast<int32_t> (lastMode);
        // With a last mode of value 2, a raw 1.0 gives mode 1, a raw 5.0 gives 2 and a raw -1.0
        // gives 0.
        return static_cast<Mode> (std::clamp (static_cast<int32_t> (number (id)), int32_t { 0 }, lastIndex));
    }
};

/** Finds each parameter the settings read, in the same order, and keeps its pointer. */
struct PointerFinder
{
    const juce::AudioProcessorValueTreeState& parameters;
    // Refers to the source's own array, which the finder fills in place.
    std::array<const std::atomic<float>*, EngineSettingsSource::parameterCount>& pointers;
    size_t count = 0;

    float number (const char* id)
    {
        jassert (count < pointers.size());
        // The checked access throws std::out_of_range if fillSettings asks for more than
        // parameterCount parameters, where the assertion alone would let a release build write
        // past the array.
        pointers.at (count++) = findRawValue (parameters, id);
        return 0.0f;
    }

    bool on (const char* id) { return number (id) > 0.5f; }

    template <typename Mode>
    Mode choice (const char* id, Mode)
    {
        // Called for its side effect of recording the pointer; the mode returned is a placeholder.
        number (id);
        return Mode {};
    }
};

/** The one list of which parameter fills which field, and how. */
template <typename Reader>
void fillSettings (engine::EngineSettings& s, Reader& read)
{
    using namespace engine;
    // The second argument is the highest mode let through. A mode with a larger value would be
    // clamped back to it until this argument is changed too.
    s.centerMode = read.choice (ids::centerMode, CenterMode::composite);
    s.dropVox = read.on (ids::dropVox);
    s.directWidth = read.number (ids::directWidth);
    s.onPhase = read.number (ids::onPhase);
    s.offPhase = read.number (ids::offPhase);
    s.heightRear = read.number (ids::heightRear);
    s.heightHighCut = read.number (ids::heightHighCut);
    s.rearHighCut = read.number (ids::rearHighCut);
    s.separation = read.number (ids::separation);
    s.transientSens = read.number (ids::transientSens);
    s.decorrelation = read.number (ids::decorrelation);
    s.ambienceLevel = read.number (ids::ambienceLevel);
    s.surroundLevel = read.number (ids::surroundLevel);
    s.rearLevel = read.number (ids::rearLevel);
    s.lfeMode = read.choice (ids::lfeMode, LfeMode::bassSplit);
    s.lfeLpf = read.number (ids::lfeLpf);
    // The slope is stored as a choice index, not as a mode value, so it is mapped by hand: index 0
    // gives dB12 and index 1 gives dB24.
    s.lfeSlope = static_cast<int32_t> (read.number (ids::lfeSlope)) <= 0 ? LfeSlope::dB12 : LfeSlope::dB24;
    s.lfeGain = read.number (ids::lfeGain);
    s.lfePhase = read.number (ids::lfePhase);
    s.verticalLfeExclude = read.on (ids::verticalLfeExclude);
    s.downmixIncludeLfe = read.on (ids::downmixIncludeLfe);
    // A two-way choice can be read as a switch, since index 0 falls below the 0.5 threshold and
    // index 1 above it.
    s.stemMode = read.on (ids::stemMode) ? StemMode::complementaryObject : StemMode::fullBed;
    s.excludeDirect = read.on (ids::excludeDirect);
    s.excludeAmbience = read.on (ids::excludeAmbience);
    s.excludeLfe = read.on (ids::excludeLfe);
    s.auxDirectTrim = read.number (ids::auxDirectTrim);
    s.auxAmbienceTrim = read.number (ids::auxAmbienceTrim);
    s.auxLfeTrim = read.number (ids::auxLfeTrim);
    s.compatibility = read.on (ids::compatibility) ? DownmixCompatibility::exact : DownmixCompatibility::broad;
    s.monitor = read.choice (ids::monitor, MonitorMode::binaural);
    s.phaseLock = read.on (ids::phaseLock);
    s.outputGain = read.number (ids::outputGain);
    s.kill = read.on (ids::kill);
}
} // namespace

// Keeps pointers into the tree's raw values, so the tree must outlive this object. The bypass
// pointer is held apart from the array and does not count towards parameterCount.
EngineSettingsSource::EngineSettingsSource (const juce::AudioProcessorValueTreeState& parameters)
    : bypass (findRawValue (parameters, ids::bypass))
{
    engine::EngineSettings unused;
    PointerFinder finder { parameters, values };
    fillSettings (unused, finder);
    // Asking for too many parameters has already thrown in the finder, so this catches the
    // opposite case, which would leave null pointers at the end of the array.
    if (finder.count != parameterCount)
        throw std::logic_error ("EngineSettingsSource::parameterCount does not match the parameters the settings read");
}

engine::EngineSettings EngineSettingsSource::snapshot (StemBusState stemBuses) const noexcept
{
    engine::EngineSettings s;
    RawReader read { values.data() };
    fillSettings (s, read);
    // The bus flags come from the host's layout rather than from parameters, so the caller
    // supplies them.
    s.directBusActive = stemBuses.direct;
    s.ambienceBusActive = stemBuses.ambience;
    s.lfeBusActive = stemBuses.lfe;
    return s;
}
} // namespace hvup
