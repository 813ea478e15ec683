// The kind of Windows a case runs on under Wine, as its test names it.
#include "wine.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string_view>

#include "wine_config.hpp"

namespace harness::wine {
namespace {

const Kind& named_kind()
{
    const char* name = std::getenv("GREETING_TEST_WINE");
    if (name == nullptr) return kKinds[0];
    const auto* const found =
        std::find_if(std::begin(kKinds), std::end(kKinds),
                     [&](const Kind& k) { return std::string_view(k.lane) == name; });
    if (found != std::end(kKinds)) return *found;
    std::cerr << "GREETING_TEST_WINE=" << name << " is no lane of Windows this build knows:";
    for (const Kind& k : kKinds) std::cerr << " " << k.lane;
    std::cerr << "\n";
    std::exit(2);
}

}  // namespace

const Kind& kind()
{
    static const Kind& chosen = named_kind();
    return chosen;
}

}  // namespace harness::wine
