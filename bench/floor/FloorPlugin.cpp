// The floor that the editor's costs are measured against: a plug-in that does
// nothing, built with the same JUCE tree and settings as Brelvon. Its editor is
// either plain (a painted background and a line of text, as JUCE's own example
// plug-in has) or a JUCE web view showing an empty page, chosen when the editor
// is created by the environment variable BRELVON_FLOOR_EDITOR ("web" or not).
// One build serves both, so the test command compiles JUCE for it only once;
// the plain editor never touches the web view's code, so its libraries never
// load.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
// Brelvon's editor opens at this size on the measuring machine's 1920 by 1080
// screen, so both floors paint the same area.
constexpr int editorWidth = 537, editorHeight = 980;

class PlainEditor final : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor (juce::AudioProcessor& owner) : AudioProcessorEditor (owner)
    {
        setSize (editorWidth, editorHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslategrey);
        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawFittedText ("Floor", getLocalBounds(), juce::Justification::centred, 1);
    }
};

class WebViewEditor final : public juce::AudioProcessorEditor
{
public:
    explicit WebViewEditor (juce::AudioProcessor& owner) : AudioProcessorEditor (owner)
    {
        addAndMakeVisible (browser);
        // An empty page in a colour of its own: the component is white until
        // the web view's window arrives, so a white page would look painted
        // before the web view had even started.
        browser.goToURL ("data:text/html,<html style='background:%23f3ead8'></html>");
        setSize (editorWidth, editorHeight);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    void resized() override { browser.setBounds (getLocalBounds()); }

private:
    juce::WebBrowserComponent browser;
};

class FloorProcessor final : public juce::AudioProcessor
{
public:
    FloorProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "BrelvonFloor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        audio.clear();
        midi.clear();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool hasEditor() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("BRELVON_FLOOR_EDITOR", {}) == "web")
            return new WebViewEditor (*this);

        return new PlainEditor (*this);
    }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
