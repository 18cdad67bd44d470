#pragma once

#include "tests/support/PageServer.h"

// Serves the page that reports the plug-in's format and version back to the
// server (tests/webview/editor/page/standalone.html); "BRELVON_URL" points at it.
PageServer& reportPageServer();
