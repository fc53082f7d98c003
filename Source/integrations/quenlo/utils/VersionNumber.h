#pragma once

#include <string_view>

/** Orders version texts as version numbers: dot-separated fields, each compared as a number when both are
    digits ("1.10.0" is newer than "1.9.0") and otherwise as text ignoring letter case; a missing field counts
    as 0; a suffix after a field's digits ("2-RC1") makes it a pre-release, older than the plain field. */
class VersionNumber
{
public:
    /** Negative, 0 or positive as a is older than, equal to or newer than b. */
    static int compare(std::string_view a, std::string_view b);
};
