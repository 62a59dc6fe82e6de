// The console that writes to standard output, out of line so that only code that makes one links
// the standard streams.
#include "util/Console.h"

#include <iostream>

Console::Console() : Console(std::cout) {}
