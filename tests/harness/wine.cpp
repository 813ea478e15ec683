// The kind of Windows a case runs on under Wine, as its test names it.
#include "wine.hpp"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "wine_config.hpp"

namespace harness::wine {
namespace {

const Kind& named_kind()
{
    const char* name = std::getenv("GREETING_TEST_WINE");
    if (name == nullptr) return kKinds[0];
    for (const Kind& k : kKinds) {
        if (std::string_view(k.name) == name) return k;
    }
    std::cerr << "GREETING_TEST_WINE=" << name << " is no kind of Windows this build knows:";
    for (const Kind& k : kKinds) std::cerr << " " << k.name;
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
