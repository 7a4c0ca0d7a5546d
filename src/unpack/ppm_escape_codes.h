// What follows the escape symbol in a PPMd block of the LZ stream: the
// codes the decoder acts on and the packer writes.
#pragma once

const int kPpmEscapeNewTables = 0;  // the block ends; a table set follows
const int kPpmEscapeLiteral = 1;    // the escape value itself (so are 6..255)
const int kPpmEscapeEndOfFile = 2;
const int kPpmEscapeFilter = 3;     // a filter record follows
const int kPpmEscapeLongMatch = 4;  // distance in 3 bytes, then length
const int kPpmEscapeRunMatch = 5;   // length, at distance 1
