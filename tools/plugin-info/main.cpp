// Shows what a VST3 host sees of the plug-in: loads a .vst3 bundle from disk, prints its
// identity, buses and parameters, then enables every bus and prints the buses again.
#include "HostedPlugin.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto bundle = argc > 1 ? juce::File (juce::String (argv[1]))
                                 : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                       .getChildFile (".vst3/" HALVANE_PRODUCT_NAME ".vst3");

    auto loaded = hvhost::loadVst3 (bundle, 48000.0, 512);
    if (loaded.instance == nullptr)
    {
        std::cerr << "plugin-info: cannot load " << bundle.getFullPathName() << ": " << loaded.error << "\n";
        return 1;
    }

    std::cout << hvhost::describe (loaded.description, *loaded.instance);

    auto& instance = *loaded.instance;
    const bool allEnabled = instance.enableAllBuses();
    std::cout << "Buses with every bus enabled (" << (allEnabled ? "accepted" : "refused") << ", "
              << instance.getTotalNumOutputChannels() << " output channels):\n"
              << hvhost::describeBuses (instance);
    return 0;
}
