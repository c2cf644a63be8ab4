/*
 * Holds one Workspace, zeroed at the start, that all callers of workspace() share and change by
 * reference.
 */
#include "timing/series/workspace.h"

namespace {

Workspace the_workspace;

}  // namespace

Workspace& workspace() { return the_workspace; }
