// The plug-in's state as a VST3 host keeps it in a project: saved by one instance after the
// user changed parameters, slots and the view, restored in a fresh instance of the bundle.
#include "BuiltBundle.h"
#include "HostState.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using hvhost::HostState;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "the host sees no parameter \"" << name << "\"";
    return nullptr;
}

juce::String singleLine (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine());
}
} // namespace

TEST (HostedVst3State, ParametersSlotsAndTheViewComeBackInAFreshInstance)
{
    auto first = hvhost::loadVst3 (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (first.instance, nullptr) << first.error;
    auto& plugin = *first.instance;

    // A host has no slot buttons and no view switch of its own: an earlier session with B
    // active, a different A and the detail view open arrives as a project state.
    const auto initial = HostState::of (plugin);
    auto session = initial.pluginXml();
    ASSERT_NE (session, nullptr) << "the component state starts with the plug-in's block";
    session->setAttribute ("uiExpanded", 1);
    auto* ab = session->getChildByName ("AB");
    ASSERT_NE (ab, nullptr);
    ab->setAttribute ("active", 1);
    ab->getChildElement (0)->setAttribute ("separation", 0.7);
    ab->getChildElement (0)->setAttribute ("monitor", 1.0);
    const auto sessionState = initial.withPluginXml (*session);
    plugin.setStateInformation (sessionState.getData(), static_cast<int> (sessionState.getSize()));

    // Then the user automates parameters in slot B.
    const std::pair<const char*, float> changes[] { { "Separation", 0.25f }, { "LFE Mode", 0.0f }, { "Rear High Cut", 0.3f }, { "Output Gain", 0.5f }, { "Preset", 0.3f }, { "Kill", 1.0f } };
    for (const auto& [name, value] : changes)
        if (auto* p = parameterNamed (plugin, name))
            p->setValueNotifyingHost (value);

    const auto saved = HostState::of (plugin);
    const auto savedXml = saved.pluginXml();
    ASSERT_NE (savedXml, nullptr);

    auto fresh = hvhost::loadVst3 (builtBundle(), sampleRate, blockSize);
    ASSERT_NE (fresh.instance, nullptr) << fresh.error;
    fresh.instance->setStateInformation (saved.saved.getData(), static_cast<int> (saved.saved.getSize()));

    const auto& before = plugin.getParameters();
    const auto& after = fresh.instance->getParameters();
    ASSERT_EQ (before.size(), after.size());
    for (int i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (before[i]->getName (100));
        // A restored value is snapped to its interval (1 Hz is 5.6e-5 of the high-cut travel).
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1e-4f);
    }
    EXPECT_EQ (parameterNamed (*fresh.instance, "Separation")->getCurrentValueAsText(), "25 %");
    EXPECT_EQ (parameterNamed (*fresh.instance, "Preset")->getCurrentValueAsText(), "Wide Cinematic");

    // The fresh instance holds the same slots and view: it saves the very same block.
    const auto restored = HostState::of (*fresh.instance).pluginXml();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (singleLine (*restored), singleLine (*savedXml));
    EXPECT_EQ (restored->getIntAttribute ("uiExpanded"), 1);
    const auto* restoredAb = restored->getChildByName ("AB");
    ASSERT_NE (restoredAb, nullptr);
    EXPECT_EQ (restoredAb->getIntAttribute ("active"), 1);
    const auto* slotA = restoredAb->getChildElement (0);
    const auto* slotB = restoredAb->getChildElement (1);
    EXPECT_EQ (slotA->getIntAttribute ("valid"), 1);
    EXPECT_FLOAT_EQ (static_cast<float> (slotA->getDoubleAttribute ("separation")), 0.7f);
    EXPECT_FLOAT_EQ (static_cast<float> (slotA->getDoubleAttribute ("monitor")), 1.0f);
    EXPECT_EQ (slotB->getIntAttribute ("valid"), 1);
    EXPECT_FLOAT_EQ (static_cast<float> (slotB->getDoubleAttribute ("separation")), 0.25f);
    EXPECT_FLOAT_EQ (static_cast<float> (slotB->getDoubleAttribute ("lfeMode")), 0.0f);
    EXPECT_FLOAT_EQ (static_cast<float> (slotB->getDoubleAttribute ("kill")), 1.0f);
}
