// Translated messages are used as formats for the platform's formatter, so a
// translation must consume exactly the arguments the English text does.
#pragma once

// True when both texts hold the same "%" specifiers in the same order, each
// written the same way (flags, width, precision, size and type). "%%" is a
// literal percent sign, not a specifier.
bool sameFormatSpecifiers(const char* a, const char* b);
