#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_core/text/CharactersConversion.h"

#include <string>

namespace Pyravin
{

ApplicationDescriptor::ApplicationDescriptor(const String& productNameToUse, const String& internalNameToUse,
                                             const String& vendorToUse, const String& versionText,
                                             int numParametersToUse, const File& banksFolderToUse)
    : productName(productNameToUse), internalName(internalNameToUse), vendor(vendorToUse),
      version(parseVersion(versionText)), numParameters(numParametersToUse), banksFolder(banksFolderToUse)
{
}

String ApplicationDescriptor::getInternalName() const
{
    return internalName.isNullOrEmpty() ? productName : internalName;
}

String ApplicationDescriptor::getVersionAsString(bool withBuild) const
{
    String text = String::valueOf(version / 1000, "%d") + "." + String::valueOf(version % 1000 / 100, "%d") +
                  "." + String::valueOf(version % 100 / 10, "%d");
    if (withBuild)
        text = text + "." + String::valueOf(version % 10, "%d");
    return text;
}

int32_t ApplicationDescriptor::parseVersion(const String& text)
{
    if (text.isNullOrEmpty())
        return 0;
    static constexpr int32_t weights[] = {1000, 100, 10, 1};
    const std::string s = text.toStdString();
    int32_t result = 0;
    std::size_t start = 0;
    for (const int32_t weight : weights)
    {
        const std::size_t end = s.find('.', start);
        const std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        result += weight * Characters::Conversion::toNumber<int>(part.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

} // namespace Pyravin
