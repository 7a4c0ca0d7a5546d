// For routines built for processor extensions beyond the baseline.
#pragma once

// 32-bit Windows only promises a 4-byte aligned stack; the vector spills of
// such routines need it realigned on entry.
#if defined(__i386__)
#define VOK_REALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define VOK_REALIGN_STACK
#endif
