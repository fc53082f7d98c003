// Writes the built-in cabinet archives: marrowind-cabinets <folder>
// Every cabinet model of the catalogue with every microphone, as "<model> - <microphone>.kvc".

#include "cabinets/CabinetArchiveWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: marrowind-cabinets <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    // The error_code overload does not throw; if the folder cannot be created, opening the file
    // below fails and is reported there.
    std::filesystem::create_directories(folder, error);
    for (const auto& cabinet : Pyravin::Cabinets::allCabinets())
    {
        const auto bytes = cabinet.build();
        const auto path = folder / (cabinet.getName() + ".kvc");
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file.close();
        // Closing first flushes buffered data, so a late write error shows up in this test too. An
        // empty archive also counts as failure; the run stops here, leaving archives already
        // written in place.
        if (bytes.empty() || !file)
        {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
