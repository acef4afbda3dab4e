// editor-snapshot OUTPUT_DIR
// Renders the editor of a real processor into PNG files, headless: compact and detail view,
// once freshly constructed and once after a few seconds of programme through the bed and
// all three stems with a forced input clip. Each picture is taken after one refresh tick,
// as a window shows it 41 ms after opening.

#include "SnapshotScenes.h"

#include "editor/PluginEditor.h"

#include <iostream>
#include <memory>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

bool renderBothViews (BrellwickHalvaneUpmixProcessor& processor, const juce::File& directory, const juce::String& scene)
{
    for (const auto detail : { false, true })
    {
        processor.uiExpanded = detail;
        std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
        auto* editor = dynamic_cast<BrellwickHalvaneUpmixEditor*> (base.get());
        if (editor == nullptr)
            return false;
        editor->timerCallback();

        const auto file = directory.getChildFile ("editor-" + juce::String (detail ? "detail" : "compact") + "-" + scene + ".png");
        if (! writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return false;
        }
        std::cout << file.getFullPathName() << " " << editor->getWidth() << "x" << editor->getHeight() << "\n";
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: editor-snapshot OUTPUT_DIR\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! directory.createDirectory())
    {
        std::cerr << "cannot create " << directory.getFullPathName() << "\n";
        return 1;
    }

    {
        BrellwickHalvaneUpmixProcessor fresh;
        if (! renderBothViews (fresh, directory, "fresh"))
            return 1;
    }

    BrellwickHalvaneUpmixProcessor playing;
    if (! editorsnapshot::enableStems (playing))
    {
        std::cerr << "the stem layout was refused\n";
        return 1;
    }
    editorsnapshot::playProgramme (playing);
    return renderBothViews (playing, directory, "programme") ? 0 : 1;
}
