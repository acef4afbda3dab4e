// Writes real saved states of this build, one file each, as seeds for the state fuzzer and
// as the stored states that later builds must keep loading (tests/fuzz/corpus).
//   state_seed_writer DIRECTORY
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>

namespace
{
// Brings a new processor into each of four known situations and writes the state it saves to a
// file in the directory given on the command line. The seeds table pairs a file name with a
// function that prepares the processor, and main() works through it in order, stopping at the
// first file it cannot write. setPlain() takes a value in the parameter's own units and converts
// it to 0..1 for the setter, so id has to name a parameter of the tree.
void setPlain (BrellwickHalvaneUpmixProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct Seed
{
    const char* fileName;
    std::function<void (BrellwickHalvaneUpmixProcessor&)> prepare;
};

// What each state holds is what tests/processor/StoredStatesTest.cpp expects of it.
const Seed seeds[] {
    { "new-instance.state", [] (BrellwickHalvaneUpmixProcessor&) {} },
    { "preset-edited-expanded.state",
      [] (BrellwickHalvaneUpmixProcessor& p) {
          setPlain (p, "preset", 3.0f); // "Wide Cinematic"
          // main() runs no message loop, so no timer fires by itself; the callback is run by hand
          // before the edits that go on top of the preset.
          p.timerCallback();
          setPlain (p, "separation", 12.0f);
          setPlain (p, "monitor", 3.0f);
          p.uiExpanded = true;
      } },
    { "slot-b-active.state",
      [] (BrellwickHalvaneUpmixProcessor& p) {
          setPlain (p, "outputGain", -6.0f);
          p.selectSlot (1);
          setPlain (p, "lfeMode", 0.0f);
          setPlain (p, "rearHighCut", 5000.0f);
      } },
    { "every-value-at-its-top.state",
      [] (BrellwickHalvaneUpmixProcessor& p) {
          for (auto* parameter : p.getParameters())
              parameter->setValueNotifyingHost (1.0f);
          p.copyActiveToOther();
      } },
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: state_seed_writer DIRECTORY\n";
        return 2;
    }
    // Has to exist before the first processor and outlive the last one.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! directory.createDirectory())
    {
        std::cerr << "cannot create " << argv[1] << '\n';
        return 1;
    }

    for (const auto& seed : seeds)
    {
        // A new processor for each seed keeps one seed's edits out of the next file.
        BrellwickHalvaneUpmixProcessor processor;
        seed.prepare (processor);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        if (! directory.getChildFile (seed.fileName).replaceWithData (state.getData(), state.getSize()))
        {
            std::cerr << "cannot write " << seed.fileName << '\n';
            return 1;
        }
    }
    return 0;
}
