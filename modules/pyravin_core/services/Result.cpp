#include "pyravin_core/services/Result.h"

#include <cerrno>
#include <cstring>

namespace Pyravin
{

const Result Result::OK(true, "OK", 0);
const Result Result::KO(false, "KO", 0);

Result Result::getResultForErrno()
{
    return Result(false, String(std::strerror(errno)), 0);
}

} // namespace Pyravin
