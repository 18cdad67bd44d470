#pragma once

// JUCE runs from the first plug-in instance's init until the module's
// deinit, once per load of the module rather than once per instance: hosts
// create and destroy instances often (scans, undo), and JUCE's singletons,
// the X display connection among them, would be torn down and rebuilt each
// time. init is on the host's main thread, which so becomes JUCE's message
// thread.
namespace JuceLifetime
{
// Main thread; starts JUCE on the first call, does nothing afterwards.
void start();

// From the entry's deinit, after the last instance has gone.
void stop();
}
