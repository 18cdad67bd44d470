#pragma once

#include <clap/ext/gui.h>
#include <clap/host.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The processor's editor embedded in the host's window (the gui extension):
// an X11 window on Linux, a Win32 one on Windows. Sizes cross the boundary in
// physical pixels; the editor works in JUCE's logical ones. Main thread only.
class ClapEditor : private juce::ComponentListener
{
public:
   #if JUCE_WINDOWS
    static constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
   #else
    static constexpr const char* windowApi = CLAP_WINDOW_API_X11;
   #endif

    // Null when the processor has no editor to give.
    static std::unique_ptr<ClapEditor> create (const clap_host_t& host, juce::AudioProcessor& processor);
    ~ClapEditor() override;

    static bool isApiSupported (const char* api, bool isFloating);

    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool setVisible (bool shouldBeVisible);

private:
    ClapEditor (const clap_host_t& host, juce::AudioProcessorEditor* editor);

    double physicalScale() const;
    juce::Rectangle<int> constrained (juce::Rectangle<int> logicalBounds) const;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    const clap_host_t& host;
    const clap_host_gui_t* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool resizingForHost = false;

    JUCE_DECLARE_NON_COPYABLE (ClapEditor)
};
