// Every target's run starts alike: a HOME of its own, so whatever a target
// makes the product write lands there, and JUCE initialised once, as a host does.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    Fuzz::freshHome();
    static const juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}
