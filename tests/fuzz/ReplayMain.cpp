// Runs a fuzz target over files and folders of inputs once each, for builds
// without libFuzzer: the committed corpora then serve as regression tests.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);

int main (int argc, char** argv)
{
    LLVMFuzzerInitialize (&argc, &argv);
    int inputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
        auto files = given.isDirectory() ? given.findChildFiles (juce::File::findFiles, false)
                                         : juce::Array<juce::File> { given };
        files.sort();

        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            if (! file.loadFileAsData (bytes))
            {
                std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++inputs;
        }
    }

    std::printf ("%d inputs ran\n", inputs);
    return inputs > 0 ? 0 : 1;
}
