// The seven bytes that start an archive: "Vok!" 0x1A 0x07 0x00.
//
// An installer is the stub's image followed by the archive, and the reader
// takes the first marker it finds. The stub must therefore never contain the
// marker itself, not even as a constant or an instruction's immediate value:
// it is kept masked and only ever compared byte by byte.
#pragma once

#include "common/types.h"

const int kMarkerSize = 7;

bool isMarker(const uint8_t* bytes);
void copyMarker(uint8_t* out);
