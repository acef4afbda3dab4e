/*
 * The log adds itself as a listener when constructed, and the processor's callbacks append to one
 * event list that the query methods scan afresh on each call. ParameterAccess drives the other
 * side: values set through it go out by setValueNotifyingHost, so a log attached beforehand hears
 * them. A test can take a snapshot with all(), act on the processor, and compare a second snapshot
 * through sameSettings.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <vector>

/** Records what a host would hear from the processor: parameter changes and change gestures,
    by parameter ID, in order. */
class ParameterEventLog : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        change,
        end
    };

    struct Event
    {
        Kind kind;
        juce::String parameterId;
        float value;

        /* Values count only for changes and are compared exactly; begin and end events carry a
           placeholder 0.0f. */
        bool operator== (const Event& other) const
        {
            return kind == other.kind && parameterId == other.parameterId && (kind != Kind::change || value == other.value);
        }
    };

    /* The processor must outlive the log, because the destructor still calls it to unregister. */
    explicit ParameterEventLog (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~ParameterEventLog() override { processor.removeListener (this); }

    std::vector<Event> events;

    /** The IDs of the changed parameters, in the order the host heard of them. */
    std::vector<juce::String> changedIds() const
    {
        std::vector<juce::String> ids;
        for (const auto& e : events)
            if (e.kind == Kind::change)
                ids.push_back (e.parameterId);
        return ids;
    }

    /* Counts begin events alone, so a gesture that is never ended still counts as one. */
    int gestureCount() const
    {
        int count = 0;
        for (const auto& e : events)
            count += e.kind == Kind::begin ? 1 : 0;
        return count;
    }

private:
    /* An index outside the list yields a null pointer from the JUCE array, and the cast then fails
       too, so index 99 is logged as "#99" instead of crashing. */
    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (processor.getParameters()[index]))
            return p->getParameterID();
        return "#" + juce::String (index);
    }

    /* The value arrives normalised, 0 to 1, not in real units. */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ Kind::change, idOf (index), value });
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::begin, idOf (index), 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Kind::end, idOf (index), 0.0f });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

inline std::ostream& operator<< (std::ostream& os, const ParameterEventLog::Event& e)
{
    /* Indexed by the enum's numeric value, so the order must follow Kind. */
    const char* kinds[] { "begin", "change", "end" };
    return os << kinds[static_cast<int> (e.kind)] << ' ' << e.parameterId << ' ' << e.value;
}

/** Plain and normalised access to a processor's parameters by ID. */
struct ParameterAccess
{
    BrellwickHalvaneUpmixProcessor& processor;

    /* Throws on an unknown ID, so a mistyped one ends the test with its name instead of
       dereferencing null. */
    juce::RangedAudioParameter& operator[] (const juce::String& id) const
    {
        auto* p = processor.getParameterTree().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    float plain (const juce::String& id) const { return processor.getParameterTree().getRawParameterValue (id)->load(); }

    /* Sends a bare change with no gesture around it; the value is snapped to the parameter's range
       on conversion. */
    void setPlain (const juce::String& id, float value) const
    {
        auto& p = (*this)[id];
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    /** Every parameter's normalised value, in parameter order. */
    std::vector<float> all() const
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }
};

/** Two sets of normalised values are the same settings: every value within 1e-6. */
inline ::testing::AssertionResult sameSettings (const std::vector<float>& actual, const std::vector<float>& expected)
{
    /* The loop below indexes both vectors by the first one's size, so unequal lengths must return
       here. */
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " values, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::abs (actual[i] - expected[i]) > 1.0e-6f)
            return ::testing::AssertionFailure() << "parameter " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}
