#pragma once

#include "brui/Product.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brui
{
/** The tall coloured side panel: the maker's wordmark, tagline and location, with the
    product's name, description and mark. */
class BrandPanel : public juce::Component
{
public:
    /** The maker's two fixed texts. */
    static const juce::String makerLine;
    static const juce::String tagline;
    static const juce::String locationLine;

    BrandPanel() = default;

    Product product;
    /** The shorter layout. */
    bool compact = false;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandPanel)
};
} // namespace brui
