/*
 * Defines the global object workspace, whose static storage lasts until the program ends.
 */
#include "timing/workspace.h"

Workspace workspace;
