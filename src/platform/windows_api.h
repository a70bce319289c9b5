// <windows.h> as the project's Windows code includes it: without the min and max macros, which would
// replace std::min and std::max, and without its rarely used parts (sockets, cryptography, ...).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
