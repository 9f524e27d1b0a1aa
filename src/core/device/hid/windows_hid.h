#pragma once
// The Windows HID headers for C++: mingw-w64's hidsdi.h and hidpi.h declare their C
// functions without C linkage.
#ifdef _WIN32
#include <windows.h>
extern "C" {
// clang-format off
#include <hidsdi.h>
#include <hidpi.h>
// clang-format on
}
#endif
