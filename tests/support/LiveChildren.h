#pragma once

#include <string>
#include <vector>

// The calling process's live (not yet reaped) children, each as the start of
// its /proc stat line ("pid (name)"). A test host that makes itself a
// subreaper (prctl PR_SET_CHILD_SUBREAPER) also sees orphaned grandchildren
// here, such as web-view processes whose parent died.
std::vector<std::string> liveChildren();

// Reaps the children that have exited, then tells whether none is left.
bool noChildrenLeft();
