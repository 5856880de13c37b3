/*
 * Defines the one state object that the menus, growth and run loop share.
 */
#include "frostlin/frostlin.h"

FrostlinState Frostlin;
