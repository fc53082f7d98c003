#pragma once

// The documents folder (banks, MIDI bindings, manual) of one test process: a new folder below PYRAVIN_HOME
// (below /tmp when the variable is unset), named before anything asks the product for a folder. A process
// that builds the program's processor needs one of its own: the processor writes the bank it makes when the
// banks folder yields none, which other tests' applications would otherwise load.

#include <cstdlib>
#include <string>

namespace PyravinTest
{

/** Points PYRAVIN_DOCUMENTS_DIR at a new folder whose name starts with prefix. */
inline void pointDocumentsAtATestFolder(const char* prefix)
{
    const char* home = std::getenv("PYRAVIN_HOME");
    std::string pattern = std::string(home != nullptr && *home != 0 ? home : "/tmp") + "/" + prefix + "-XXXXXX";
    if (const char* documents = ::mkdtemp(pattern.data()))
        ::setenv("PYRAVIN_DOCUMENTS_DIR", documents, 1);
}

} // namespace PyravinTest
