#include "editor/Browser.h"

#include <gtest/gtest.h>

// Which documents of the main frame may call native functions: those that may
// load there, apart from "about:" and "data:" documents.
TEST (NativeCallers, DocumentsOfTheServiceTheAppAndTheResourceRootOnly)
{
    const juce::String app = "http://127.0.0.1:5173/app/?host=plugin";
    const auto resourceRoot = juce::WebBrowserComponent::getResourceProviderRoot();

    const struct { juce::String address; bool may; } cases[] = {
        { "https://brelvon.studio/studio/plugin/app/?host=plugin&v=" BRELVON_TEST_VERSION, true },
        { "https://www.brelvon.app/", true },
        { "http://127.0.0.1:5173/app/page.html", true },
        { resourceRoot + "offline", true },
        { "about:blank", false },
        { "about:srcdoc", false },
        { "data:text/html,<script>BrelvonHost.sendMidi([144,60,100])</script>", false },
        { "https://evil.example/", false },
        { "file:///etc/hostname", false },
        { "blob:https://brelvon.studio/4b1c", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BrelvonEditor::Browser::mayCallNativeFunctions (c.address, app), c.may) << c.address;
}
