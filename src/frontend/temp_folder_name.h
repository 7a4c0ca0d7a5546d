// Recognises the temporary extraction folder of TempMode by its name, so
// that the installer never removes a folder it did not make.
#pragma once

// The last component of `folder` begins with the temporary folder prefix,
// compared without regard to case.
bool isTempFolderPath(const char* folder);
