// brelvon_lv2_host [gtest options] PATH/Brelvon.lv2
// The editor's page address is read when the module loads, so the page
// server starts and "BRELVON_URL" points at it before any instance exists.

#include "Lv2TestHost.h"
#include "Lv2TestMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

PageServer& reportPageServer()
{
    static PageServer server ([]
    {
        std::ifstream page (BRELVON_REPORT_PAGE);
        std::ostringstream text;
        text << page.rdbuf();
        return text.str();
    }());

    return server;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s [gtest options] PATH/Brelvon.lv2\n", argv[0]);
        return 2;
    }

    ::setenv ("BRELVON_URL", reportPageServer().root().c_str(), 1);
    lv2_test::World::load (argv[1]);
    const auto result = RUN_ALL_TESTS();
    lv2_test::World::unload();
    return result;
}
