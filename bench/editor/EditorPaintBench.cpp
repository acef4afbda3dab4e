// One full paint of the editor's detail view (1200 by 826, every control and display) with
// the framework's software renderer. The window repaints itself whole about 24 times a
// second, so this time is what every refresh tick costs on the message thread.
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void paintOnce (BrellwickHalvaneUpmixEditor& editor, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    editor.paintEntireComponent (g, true);
}

/** The detail view after one refresh tick, and a canvas of its size. */
struct DetailView
{
    DetailView()
    {
        processor.uiExpanded = true;
        base.reset (processor.createEditor());
        editor().timerCallback();
    }

    BrellwickHalvaneUpmixEditor& editor() { return dynamic_cast<BrellwickHalvaneUpmixEditor&> (*base); }

    BrellwickHalvaneUpmixProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> base;
    juce::Image canvas { juce::Image::ARGB, 1200, 826, true, juce::SoftwareImageType() };
};

void BM_DetailViewFullPaint (benchmark::State& state)
{
    DetailView view;
    paintOnce (view.editor(), view.canvas); // glyph caches and typefaces warm

    for (auto _ : state)
    {
        paintOnce (view.editor(), view.canvas);
        benchmark::DoNotOptimize (view.canvas.getPixelAt (600, 400));
    }
}
BENCHMARK (BM_DetailViewFullPaint)->Unit (benchmark::kMillisecond)->Repetitions (15)->ReportAggregatesOnly (true);

/** The editor's own surface alone (background, QC panel, meters, headers, status line),
    without the controls: how the full paint divides between the editor and the kit. */
void BM_DetailViewOwnSurface (benchmark::State& state)
{
    DetailView view;
    for (auto _ : state)
    {
        juce::Graphics g (view.canvas);
        view.editor().paint (g);
        benchmark::DoNotOptimize (view.canvas.getPixelAt (600, 400));
    }
}
BENCHMARK (BM_DetailViewOwnSurface)->Unit (benchmark::kMillisecond)->Repetitions (15)->ReportAggregatesOnly (true);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
