/*
 * Holds the one installed front end; setting null removes it.
 */
#include "common/front_end.h"

namespace {
FrontEnd* activeFrontEnd = nullptr;
}

FrontEnd* frontEnd() { return activeFrontEnd; }
void setFrontEnd(FrontEnd* frontEnd) { activeFrontEnd = frontEnd; }
