#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HALVANE_POISON(address, size) ASAN_POISON_MEMORY_REGION (address, size)
#define HALVANE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION (address, size)
#else
#define HALVANE_POISON(address, size) ((void) (address), (void) (size))
#define HALVANE_UNPOISON(address, size) ((void) (address), (void) (size))
#endif

/** The buffer a host hands to processBlock, with every channel in its own allocation between
    two guard zones. A write past either end of a channel changes a guard (checked by
    guardsIntact); under AddressSanitizer the guards are poisoned as well, so a read or a
    write there stops the test at the faulty instruction. */
class GuardedHostBuffer
{
public:
    static constexpr int guardSamples = 32;
    static constexpr float guardValue = -7.75e17f;

    GuardedHostBuffer (int numChannels, int numSamples)
        : length (numSamples),
          storage (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples + 2 * guardSamples), guardValue))
    {
        for (auto& channel : storage)
        {
            pointers.push_back (channel.data() + guardSamples);
            std::fill (pointers.back(), pointers.back() + numSamples, 0.0f);
            HALVANE_POISON (channel.data(), guardSamples * sizeof (float));
            HALVANE_POISON (channel.data() + guardSamples + numSamples, guardSamples * sizeof (float));
        }
        view.setDataToReferTo (pointers.data(), numChannels, numSamples);
    }

    ~GuardedHostBuffer()
    {
        for (auto& channel : storage)
            HALVANE_UNPOISON (channel.data(), channel.size() * sizeof (float));
    }

    GuardedHostBuffer (const GuardedHostBuffer&) = delete;
    GuardedHostBuffer& operator= (const GuardedHostBuffer&) = delete;

    juce::AudioBuffer<float>& buffer() noexcept { return view; }
    float* channel (int c) noexcept { return pointers[static_cast<size_t> (c)]; }
    int numChannels() const noexcept { return static_cast<int> (pointers.size()); }
    int numSamples() const noexcept { return length; }

    bool guardsIntact()
    {
        bool intact = true;
        for (auto& channel : storage)
        {
            HALVANE_UNPOISON (channel.data(), channel.size() * sizeof (float));
            for (int i = 0; i < guardSamples; ++i)
                intact = intact && channel[static_cast<size_t> (i)] == guardValue
                    && channel[static_cast<size_t> (guardSamples + length + i)] == guardValue;
            HALVANE_POISON (channel.data(), guardSamples * sizeof (float));
            HALVANE_POISON (channel.data() + guardSamples + length, guardSamples * sizeof (float));
        }
        return intact;
    }

private:
    int length;
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
    juce::AudioBuffer<float> view;
};
