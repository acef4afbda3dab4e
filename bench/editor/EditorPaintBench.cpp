// The editor's cost on the message thread, with the framework's software renderer:
// - one full paint of the detail view (1200 by 826, every control and display), what opening
//   the window or switching views costs;
// - one refresh tick of the detail view while a programme runs: the tick itself and the paint
//   of the areas it asked to repaint, as a window's peer would paint them (the region clipped,
//   only the children that meet it), which is what an open window costs 24 times a second.
#include "brui/LookAndFeel.h"
#include "brui/Palette.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using Set = juce::AudioChannelSet;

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

/** One knob of the detail view (its slider's rotary area, 104 by 85), drawn by the look and
    feel: the knobs are the bulk of a full paint. */
void BM_OneKnob (benchmark::State& state)
{
    brui::LookAndFeel look (brui::teal, brui::paper);
    juce::Slider slider;
    juce::Image canvas { juce::Image::ARGB, 104, 85, true, juce::SoftwareImageType() };
    constexpr float start = 1.25f * juce::MathConstants<float>::pi, end = 2.75f * juce::MathConstants<float>::pi;
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        look.drawRotarySlider (g, 0, 0, 104, 85, 0.6f, start, end, slider);
        benchmark::DoNotOptimize (canvas.getPixelAt (52, 40));
    }
}
BENCHMARK (BM_OneKnob)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ReportAggregatesOnly (true);

/** Collects what the window asks to repaint, where a peer would. */
struct DirtyRegion : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        region.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> region;
    bool everything = false;
};

/** Paints the region the way a peer does: the editor's own paint, then each visible child
    that meets the region, clipped to it. */
void paintRegion (BrellwickHalvaneUpmixEditor& editor, juce::Image& canvas, const juce::RectangleList<int>& region)
{
    if (region.isEmpty())
        return;
    juce::Graphics g (canvas);
    g.reduceClipRegion (region);
    editor.paint (g);
    for (auto* child : editor.getChildren())
    {
        if (! child->isVisible() || ! region.intersects (child->getBounds()))
            continue;
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin (child->getPosition());
        if (g.reduceClipRegion (child->getLocalBounds()))
            child->paintEntireComponent (g, true);
    }
}

/** A bass line under wide noise: the meters and the QC values move on every tick. */
void playOneTick (BrellwickHalvaneUpmixProcessor& processor, juce::AudioBuffer<float>& buffer, juce::Random& random, int& position)
{
    constexpr int blockSize = 492; // 4 blocks = 41 ms at 48 kHz
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (position + i) / 48000.0;
            const auto bass = 0.3 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * t);
            const auto wide = 0.25 * (random.nextFloat() * 2.0f - 1.0f);
            buffer.setSample (0, i, (float) (bass + wide));
            buffer.setSample (1, i, (float) (bass - 0.6 * wide));
        }
        position += blockSize;
        processor.processBlock (buffer, midi);
    }
}

void BM_DetailViewTickWithProgramme (benchmark::State& state)
{
    BrellwickHalvaneUpmixProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::stereo());
    layout.outputBuses.addArray ({ Set::create7point1point4(), Set::stereo(), Set::stereo(), Set::mono() });
    processor.setBusesLayout (layout);
    processor.uiExpanded = true;
    processor.prepareToPlay (48000.0, 492);

    std::unique_ptr<juce::AudioProcessorEditor> base (processor.createEditor());
    auto& editor = dynamic_cast<BrellwickHalvaneUpmixEditor&> (*base);
    editor.setVisible (true); // a hidden component drops its repaints
    auto* dirty = new DirtyRegion();
    editor.setCachedComponentImage (dirty);

    juce::Image canvas { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType() };
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 492);
    juce::Random random (5);
    int position = 0;

    double repaintedPixels = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        playOneTick (processor, buffer, random, position);
        dirty->region.clear();
        dirty->everything = false;
        state.ResumeTiming();

        editor.timerCallback();
        if (dirty->everything)
            dirty->region = juce::RectangleList<int> (editor.getLocalBounds());
        paintRegion (editor, canvas, dirty->region);

        state.PauseTiming();
        for (const auto& r : dirty->region)
            repaintedPixels += (double) r.getWidth() * r.getHeight();
        state.ResumeTiming();
    }
    state.counters["repainted_share"] = benchmark::Counter (repaintedPixels / ((double) state.iterations() * editor.getWidth() * editor.getHeight()));
    editor.setCachedComponentImage (nullptr);
}
BENCHMARK (BM_DetailViewTickWithProgramme)->Unit (benchmark::kMillisecond)->Repetitions (5)->ReportAggregatesOnly (true);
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
