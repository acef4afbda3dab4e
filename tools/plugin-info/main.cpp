// Shows what a VST3 host sees of the plug-in: loads a .vst3 bundle from disk, prints its
// identity, buses and parameters, then enables every bus and prints the buses again.
// Other modes drive the hosted bundle for comparisons between two builds of it (the Linux
// and the Windows build): the regression programme rendered, a session's state saved and
// restored, the editor opened in a window; and compare what two builds wrote.
//
//   plugin-info [BUNDLE]
//   plugin-info --render BUNDLE DIR
//   plugin-info --compare-renders DIR DIR [LIMIT_DB]
//   plugin-info --save-state BUNDLE FILE
//   plugin-info --load-state BUNDLE FILE
//   plugin-info --editor BUNDLE [PICTURE.png]
//   plugin-info --compare-pictures REFERENCE.png PICTURE.png DIFFERENCE.png [MIN_MATCHING_SHARE]
#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "RegressionRender.h"
#include "SessionState.h"

#include <iostream>

namespace
{
juce::File argumentFile (const char* argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argument));
}

int describeBundle (const juce::File& bundle)
{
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

int failed (const juce::String& error)
{
    std::cerr << "plugin-info: " << error << "\n";
    return 1;
}

int openEditor (const juce::File& bundle, const char* picturePath)
{
    auto loaded = hvhost::loadVst3 (bundle, 48000.0, 512);
    if (loaded.instance == nullptr)
        return failed (loaded.error);
    juce::Image picture;
    juce::String error;
    if (! hvhost::showEditor (*loaded.instance, picture, error))
        return failed (error);
    std::cout << "editor opened, drew and closed\n";
    if (picturePath == nullptr)
        return 0;
    if (! picture.isValid())
        return failed ("this platform's windows are not read back");
    const auto file = argumentFile (picturePath);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (picture, out))
        return failed ("cannot write " + file.getFullPathName());
    std::cout << "picture " << file.getFullPathName() << "\n";
    return 0;
}

int run (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    juce::String error, summary;
    if (mode == "--render" && argc == 4)
        return hvhost::renderRegressionProgramme (argumentFile (argv[2]), argumentFile (argv[3]), error) ? 0 : failed (error);
    if (mode == "--compare-renders" && (argc == 4 || argc == 5))
        return hvhost::compareRegressionRenders (argumentFile (argv[2]), argumentFile (argv[3]), argc == 5 ? std::atof (argv[4]) : -120.0) ? 0 : 1;
    if ((mode == "--save-state" || mode == "--load-state") && argc == 4)
    {
        const bool saving = mode == "--save-state";
        const bool done = saving ? hvhost::saveSession (argumentFile (argv[2]), argumentFile (argv[3]), summary, error)
                                 : hvhost::loadSession (argumentFile (argv[2]), argumentFile (argv[3]), summary, error);
        std::cout << summary;
        return done ? 0 : failed (error);
    }
    if (mode == "--editor" && (argc == 3 || argc == 4))
        return openEditor (argumentFile (argv[2]), argc == 4 ? argv[3] : nullptr);
    if (mode == "--compare-pictures" && (argc == 5 || argc == 6))
        return hvhost::comparePictures (juce::ImageFileFormat::loadFrom (argumentFile (argv[2])), juce::ImageFileFormat::loadFrom (argumentFile (argv[3])),
                                        argc == 6 ? std::atof (argv[5]) : 0.96, argumentFile (argv[4]))
                 ? 0
                 : 1;
    if (mode.startsWith ("--") || argc > 2)
        return failed ("unknown mode or wrong arguments; see the head of tools/plugin-info/main.cpp");

    const auto bundle = argc > 1 ? argumentFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                       .getChildFile (".vst3/" HALVANE_PRODUCT_NAME ".vst3");
    return describeBundle (bundle);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return run (argc, argv);
}
