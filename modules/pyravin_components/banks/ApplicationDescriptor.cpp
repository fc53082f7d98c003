/*
 * Rebuilds the descriptor's derived texts whenever a setter changes a field they are made from,
 * and stores them so that getters can return references. A version given as text is first folded
 * into the integer, so both forms go through setVersion. The update functions read the fields
 * rather than the virtual getters, so overriding getName or getVendor does not change the derived
 * texts.
 */
#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_core/text/StringTokenizer.h"

#include <cmath>

namespace Pyravin
{

namespace
{
/** The processor the program is built for. */
const char* architectureName() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
    return "i386";
#else
    return "unknown";
#endif
}
} // namespace

ApplicationDescriptor::ApplicationDescriptor()
    : name("My Application"), description("My Application Description"), vendor("Pyravin"),
      site("https://www.pyravin.com"), email("contact@pyravin.com"),
      productIdentifier("com.pyravin.myapplication"), versionAsString("0.1.0"),
      fullVersionAsString("0.1.0.0"), fullProductDescriptor("My Application v0.1.0"),
      architecture(architectureName()), internalId("0"), internalVersion("0.0.0")
{
}

bool ApplicationDescriptor::operator==(const ApplicationDescriptor& other) const
{
    return getId() == other.getId() && getName().equals(other.getName());
}

void ApplicationDescriptor::setVersion(int newVersion)
{
    version = newVersion;
    // Must run before the full descriptor is rebuilt, which reads versionAsString.
    updateVersionAsString();
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setName(const String& newName)
{
    name = newName;
    updateProductIdentifier();
    updateFullProductDescriptor();
}

void ApplicationDescriptor::setVendor(const String& newVendor)
{
    vendor = newVendor;
    updateProductIdentifier();
}

void ApplicationDescriptor::setVersionFromString(const String& text)
{
    StringTokenizer tokens(text, '.', false);
    int32_t sum = 0;
    for (int exponent = 3; tokens.hasMoreTokens(); --exponent)
    {
        const String token = tokens.nextToken();
        const auto factor = static_cast<int32_t>(std::pow(10.0, exponent)); // 0 after the fourth token
        // Digits carry upwards: "0.9.12" gives 900 + 120 = 1020, which is then shown as 1.0.2.
        sum += token.toInteger() * factor;
    }
    setVersion(sum);
}

void ApplicationDescriptor::updateVersionAsString()
{
    const int32_t first = version / 1000, rest = version % 1000;
    const int32_t second = rest / 100, units = rest % 100;
    versionAsString = String::valueOf(first, "%i") + "." + String::valueOf(second, "%i") + "." +
                      String::valueOf(units / 10, "%i");
    fullVersionAsString = versionAsString + "." + String::valueOf(units % 10, "%i");
}

void ApplicationDescriptor::updateProductIdentifier()
{
    // Only spaces are removed; other punctuation in the vendor or name stays in the identifier.
    productIdentifier = (String("com.") + vendor + "." + name).replaceAll(" ", "").toLowerCase();
}

void ApplicationDescriptor::updateFullProductDescriptor()
{
    fullProductDescriptor = name + " v" + versionAsString + " " + architecture;
}

} // namespace Pyravin
