// GETPASSWORD1: asks the password of an encrypted file or of encrypted
// headers.
#pragma once

#include <windows.h>

// Shows `fileName` and lets the user type a password; OK stores it in
// `password` (kPasswordCapacity bytes) and gives 1, Cancel gives 0.
INT_PTR runPasswordDialog(HWND owner, const char* fileName, char* password);
