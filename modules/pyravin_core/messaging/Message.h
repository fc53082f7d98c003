#pragma once

#include <cstdint>

namespace Pyravin
{

/** What a broadcaster tells its listeners, valid only during the call. Each sending class numbers its own
    types and identifies itself by category: the one static text pointer its nested Message type's
    getCategory returns. Listeners compare the pointer, not the text. */
struct Message
{
    int32_t type = 0;
    const char* category = nullptr;
    void* payload = nullptr;
};

} // namespace Pyravin
