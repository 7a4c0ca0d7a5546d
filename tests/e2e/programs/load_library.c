/* Loads a library the plain way (the search order that includes the
   program's own folder): the control that shows a planted library would be
   picked up. Exit code 0 when it loaded. */
#include <windows.h>

int main(int argc, char** argv) { return argc > 1 && LoadLibraryA(argv[1]) != NULL ? 0 : 1; }
