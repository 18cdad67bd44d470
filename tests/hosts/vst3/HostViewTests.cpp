// What a VST3 host sees of the built Brelvon.vst3, seen through JUCE's own
// VST3 hosting: the identity it lists, the buses, the programs, and the state
// and MIDI that pass through the VST3 layer.

#include <juce_audio_processors/juce_audio_processors.h>

// The warnings are switched off only around the Steinberg headers, so the test's own code below is
// still checked for them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "tests/support/Vst3HostedState.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// gtest prints a failed message comparison with this.
static void PrintTo (const TimedMessage& message, std::ostream* out)
{
    *out << describe (message);
}

namespace
{
// Set once by main before the tests start. SetUp loads the plug-in from it and the factory test
// looks for the module inside it.
juce::File bundle;

// Gets the plug-in's raw VST3 component out of JUCE's wrapper, for questions the JUCE interface
// does not answer. The result stays null if the instance never reports itself as a VST3 client. No
// reference is added here, so use the pointer only while the instance lives.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}

// Gives each test a newly scanned description and a new instance. The instance is created but not
// prepared, so a test that runs blocks must call prepareToPlay itself.
class HostedBrelvon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // instance without checking it again.
        ASSERT_EQ (found.size(), 1) << "plug-in classes in " << bundle.getFullPathName();
        // Copied because the scanned descriptions are deleted with the array when SetUp returns.
        description = *found[0];

        juce::String error;
        instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override
    {
        // gtest calls TearDown even after SetUp has failed, when there may be no instance.
        if (instance != nullptr)
            instance->releaseResources();
    }

    // One block with no input; the plug-in makes no sound, so whatever the
    // buffer held must come back as silence.
    std::vector<TimedMessage> runBlock()
    {
        juce::AudioBuffer<float> audio (instance->getTotalNumOutputChannels(), blockSize);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, blockSize);
        juce::MidiBuffer midi;
        instance->processBlock (audio, midi);
        // An untouched buffer would show a magnitude of 0.5 here. The check is a non-fatal one
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
        return messagesIn (midi);
    }

    // Used both to create the instance and to prepare it, so the two calls agree. The block size
    // also sets the length of the buffer in runBlock.
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    // Declared after the format, so it is destroyed first.
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (HostedBrelvon, IsListedAsTheBrelvonInstrument)
{
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.name, "Brelvon");
    EXPECT_EQ (description.descriptiveName, "Brelvon");
    EXPECT_EQ (description.manufacturerName, "Brelvon Studio");
    EXPECT_EQ (description.category, "Instrument|Tools");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.version, BRELVON_TEST_VERSION);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (instance->getName(), "Brelvon");
}

// Hosts keep the class identifiers in their projects, so they must never move.
TEST_F (HostedBrelvon, FactoryListsTheProcessorAndControllerClasses)
{
    // The hosted instance keeps the module loaded and initialised; this only
    // borrows it to read the factory.
    const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (modules.size(), 1);
    juce::DynamicLibrary module (modules[0].getFullPathName());
    using GetFactory = Steinberg::IPluginFactory* (*)();
    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    ASSERT_NE (getFactory, nullptr);
    const Steinberg::IPtr<Steinberg::IPluginFactory> factory (getFactory(), false);
    const Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
    ASSERT_NE (factory2, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Brelvon Studio");
    EXPECT_STREQ (factoryInfo.url, "https://brelvon.studio");
    EXPECT_STREQ (factoryInfo.email, "");
    EXPECT_EQ (factoryInfo.flags, Steinberg::PFactoryInfo::kUnicode);

    // JUCE 8.0.6 lists its plug-in compatibility class after these two.
    const struct { const char* category; const char* classId; } classes[] = {
        { kVstAudioEffectClass, "ABCDEF019182FAEB42726C7642726C31" },
        { kVstComponentControllerClass, "ABCDEF011234ABCD42726C7642726C31" },
    };
    ASSERT_GE (factory->countClasses(), 2);
    for (Steinberg::int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE (classes[index].category);
        Steinberg::PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.category, classes[index].category);
        EXPECT_EQ (juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase(), juce::String (classes[index].classId));
        EXPECT_EQ (info.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_STREQ (info.name, "Brelvon");
        EXPECT_EQ (info.classFlags, (Steinberg::uint32) Steinberg::Vst::kSimpleModeSupported);
        EXPECT_STREQ (info.subCategories, "Instrument|Tools");
        EXPECT_STREQ (info.vendor, "Brelvon Studio");
        EXPECT_STREQ (info.version, BRELVON_TEST_VERSION);
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.12");
    }
}

TEST_F (HostedBrelvon, HasOneStereoOutputAndMidiInAndOut)
{
    EXPECT_EQ (instance->getBusCount (true), 0);
    // Fatal, because the next lines dereference bus 0.
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());

    // The instance's own bus list covers audio only, so the MIDI event buses are read from the
    // component.
    auto* component = componentOf (*instance);
    ASSERT_NE (component, nullptr);
    using namespace Steinberg::Vst;
    const struct { BusDirection direction; const char* name; } eventBuses[] = {
        { kInput, "MIDI Input" },
        { kOutput, "MIDI Output" },
    };
    for (const auto& expected : eventBuses)
    {
        SCOPED_TRACE (expected.name);
        ASSERT_EQ (component->getBusCount (kEvent, expected.direction), 1);
        BusInfo info {};
        ASSERT_EQ (component->getBusInfo (kEvent, expected.direction, 0, info), Steinberg::kResultOk);
        // The name is a UTF-16 array in the SDK's character type. The cast only reinterprets it as
        // JUCE's 16-bit type so that it can be compared as a juce::String.
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.name)),
                   expected.name);
        EXPECT_EQ (info.channelCount, 16);
        EXPECT_EQ (info.busType, kMain);
        EXPECT_NE (info.flags & BusInfo::kDefaultActive, 0u);
    }
}

TEST_F (HostedBrelvon, Lists128ProgramsNamedByNumber)
{
    // Names count from 1 while indices count from 0: index 0 is "Program 1" and index 127 is
    // "Program 128".
    ASSERT_EQ (instance->getNumPrograms(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (instance->getProgramName (i), "Program " + juce::String (i + 1)) << "program index " << i;
}

TEST_F (HostedBrelvon, OffersTheWrappersBypassParameter)
{
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
}

TEST_F (HostedBrelvon, RestoredToneGoesOutOnTheFirstBlockOnly)
{
    // Channel 1 becomes the low nibble 0 of the status bytes. Bank select then goes out as
    // controller 0 with msb 0 and controller 0x20 with lsb 3, followed by program change 10, which
    // is 0x0A. The bank has to come before the program change, since a receiver applies it when
    // the program change arrives.
    setComponentState (*instance, R"({"tone": {"msb": 0, "lsb": 3, "pc": 10, "ch": 1}, "ui": "", "w": 0, "h": 0, "v": 2})");
    instance->prepareToPlay (sampleRate, blockSize);

    const std::vector<TimedMessage> expected {
        { 0, { 0xB0, 0x00, 0x00 } },
        { 0, { 0xB0, 0x20, 0x03 } },
        { 0, { 0xC0, 0x0A } },
    };
    EXPECT_EQ (runBlock(), expected);
    // A second block with no new state must stay empty; a tone repeated in every block would fail
    // here.
    EXPECT_TRUE (runBlock().empty());
}

// One round trip: the text to load, if any, and the exact bytes expected back. An empty optional
// means no state is set at all, which differs from loading an empty string.
struct StateCase
{
    const char* name;
    std::optional<juce::String> loaded;
    std::string readBack;
};

void PrintTo (const StateCase& stateCase, std::ostream* out)
{
    *out << stateCase.name;
}

// Inherits the fixture's SetUp and TearDown, so each case starts from its own new instance and no
// state carries over.
class HostedBrelvonState : public HostedBrelvon,
                           public ::testing::WithParamInterface<StateCase> {};

// Unwraps the saved state in two steps, first the component's part of the host state, then the
// processor's bytes ahead of the JUCE trailer. The comparison is byte for byte, so a change in key
// order or spacing fails even if the JSON means the same.
TEST_P (HostedBrelvonState, StateReadBackIsTheProcessorsExactText)
{
    if (GetParam().loaded.has_value())
        setComponentState (*instance, *GetParam().loaded);

    const auto componentState = componentStateOf (*instance);
    ASSERT_TRUE (componentState.has_value()) << "no component state in the host's state";
    const auto processorBytes = processorBytesOf (*componentState);
    ASSERT_TRUE (processorBytes.has_value()) << "no JUCE trailer after the processor's bytes";
    EXPECT_EQ (*processorBytes, GetParam().readBack);
}

// Serves as both input and expected output. It includes a non-ASCII letter and a string that
// itself holds escaped JSON, so an encoding or escaping change on the way would show. It is loaded
// through fromUTF8 because juce::String's plain char constructor expects ASCII.
const char* const savedState = R"({"tone": {"name": "Flügel", "id": "g-1", "msb": 0, "lsb": 3, "pc": 10, "ch": 1}, )"
                               R"("ui": "{\"tab\": \"tones\", \"zoom\": 1.25}", "w": 800, "h": 600, "v": 2})";

INSTANTIATE_TEST_SUITE_P (Texts, HostedBrelvonState, ::testing::Values (
    StateCase { "FreshInstance", std::nullopt, R"({"tone": null, "ui": "", "w": 0, "h": 0, "v": 2})" },
    StateCase { "SavedStateComesBackUnchanged", juce::String::fromUTF8 (savedState), savedState }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // InitGoogleTest has already removed the options it recognises, so only the program name and
    // the bundle path should remain. With one gtest filter and a path, argc drops from 3 to 2.
    if (argc != 2)
    {
        std::cerr << "usage: brelvon_vst3_host_view [gtest options] PATH/Brelvon.vst3\n";
        return 2;
    }
    bundle = juce::File (juce::String (argv[1]));

    // The VST3 layer's state calls belong on the message thread: this one.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // The JUCE runtime above stays alive until every test has finished and its instance is gone.
    return RUN_ALL_TESTS();
}
