// libFuzzer harness of the JSON reader: any bytes must give a Result without a sanitizer finding, and a tree
// that was read must write, read back and write again to the same text. Build and run with
// tools/fuzz/run-json-fuzzer.sh.

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Pyravin;
    const String text = String::parseRawData(reinterpret_cast<const char*>(data), 0, int64_t(size));
    Variant value;
    if (JSONParser::parse(text, value).isSuccess() && (value.isObject() || value.isArray()))
    {
        const String written = JSONSerializer::serialize(value);
        Variant again;
        if (!JSONParser::parse(written, again).isSuccess() ||
            !JSONSerializer::serialize(again).equals(written))
            std::abort();
    }
    return 0;
}
