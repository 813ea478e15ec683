// The kind of Windows a case runs on under Wine, as its test names it.
#pragma once

#include "wine_config.hpp"

namespace harness::wine {

// The kind GREETING_TEST_WINE names (each test of the Windows build sets it),
// or the first, 32-bit Windows, where it is not set. A name the build does not
// know ends the run: its cases would check another kind's expectations.
const Kind& kind();

}  // namespace harness::wine
