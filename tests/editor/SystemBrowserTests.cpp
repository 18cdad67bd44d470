#include "editor/SystemBrowser.h"
#include "tests/support/ChildProcesses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// Addresses go to "xdg-open" found on the PATH; a recording stand-in put
// first on the PATH shows what would have been opened.
class SystemBrowserStandIn : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("browser-stand-in");
        ASSERT_TRUE (folder.createDirectory());
        log = folder.getChildFile ("opened.txt");

        const auto script = folder.getChildFile ("xdg-open");
        ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.getFullPathName() + "'\n", false, false, "\n"));
        ASSERT_TRUE (script.setExecutePermission (true));

        oldPath = std::getenv ("PATH");
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::StringArray openedAddresses (int expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (std::chrono::steady_clock::now() < deadline)
        {
            auto lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
            lines.removeEmptyStrings();

            if (lines.size() >= expected)
                return lines;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        return {};
    }

    juce::File folder, log;
    juce::String oldPath;
};

TEST_F (SystemBrowserStandIn, ReceivesTheAddress)
{
    EXPECT_TRUE (handToSystemBrowser ("https://evil.example/page?x=1"));
    EXPECT_EQ (openedAddresses (1), juce::StringArray ({ "https://evil.example/page?x=1" }));
}

// No shell reads the address: what a shell would run is just text, passed on
// unchanged.
TEST_F (SystemBrowserStandIn, ShellCharactersInTheAddressRunNothing)
{
    const auto marker = folder.getChildFile ("ran");
    const auto address = "https://evil.example/$(touch " + marker.getFullPathName() + ")/`touch "
                       + marker.getFullPathName() + "`\"x\\y;touch " + marker.getFullPathName();

    handToSystemBrowser (address);
    EXPECT_EQ (openedAddresses (1), juce::StringArray ({ address }));
    EXPECT_FALSE (marker.exists());
}

// A program at the address read as a path below the working folder
// ("https:/exec.example/run") is no reason to run it instead of the browser.
TEST_F (SystemBrowserStandIn, AProgramNamedLikeTheAddressInTheWorkingFolderNeverRuns)
{
    const auto marker = folder.getChildFile ("ran");
    const auto program = folder.getChildFile ("https:/exec.example/run");
    ASSERT_TRUE (program.getParentDirectory().createDirectory());
    ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (program.setExecutePermission (true));

    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());
    handToSystemBrowser ("https://exec.example/run");
    const auto opened = openedAddresses (1);
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (opened, juce::StringArray ({ "https://exec.example/run" }));
    EXPECT_FALSE (marker.exists());
}

// Browsers take addresses up to about 8 KB; a longer one is refused before
// anything starts, and the caller learns it.
TEST_F (SystemBrowserStandIn, AddressesOverTheLimitAreRefused)
{
    const juce::String prefix ("https://evil.example/");
    const auto longest = prefix + juce::String::repeatedString ("a", maximumHandedOffAddressBytes - prefix.length());

    EXPECT_FALSE (handToSystemBrowser (longest + "a"));
    EXPECT_FALSE (handToSystemBrowser (prefix + juce::String::repeatedString ("a", 20000)));
    EXPECT_TRUE (handToSystemBrowser (longest));
    EXPECT_EQ (openedAddresses (1), juce::StringArray ({ longest }));

    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (openedAddresses (1).size(), 1);
}

// Nothing may change an address on its way out.
TEST_F (SystemBrowserStandIn, AddressesArriveAsWritten)
{
    juce::StringArray addresses { "https://evil.example/page?a&b=1",
                                  "https://evil.example/page?a=1&a=2#part%20two",
                                  "https://evil.example/#/route?q=a%2Fb&r",
                                  "http://evil.example:8080/%7Euser/?x=%41+y",
                                  "mailto:help@brelvon.studio?subject=Hello%20there&body=a+b" };

    for (const auto& address : addresses)
        handToSystemBrowser (address);

    // Each hand-off runs in processes of its own, finishing in any order.
    auto opened = openedAddresses (addresses.size());
    opened.sort (false);
    addresses.sort (false);
    EXPECT_EQ (opened.joinIntoString ("\n").toStdString(), addresses.joinIntoString ("\n").toStdString());
}

// This process never learns when a hand-off's command ends, so nothing of it
// may remain its child: an ended child nobody waits for stays a zombie.
TEST_F (SystemBrowserStandIn, HandOffsLeaveNoZombies)
{
    handToSystemBrowser ("https://evil.example/one");
    handToSystemBrowser ("https://evil.example/two");
    ASSERT_EQ (openedAddresses (2).size(), 2);

    // Children still running may yet become zombies; wait until none runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto children = childProcesses();
        const auto running = std::count_if (children.begin(), children.end(), [] (const auto& c) { return c.state != "Z"; });

        if (running == 0)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    EXPECT_EQ (zombieChildren().joinIntoString (", ").toStdString(), "");
}
} // namespace
