// Paints the program's artwork and writes the resource archives the resource loader reads ("Commons.rsc"
// and one archive per model display name) into the folder given first, and a contact sheet of every image
// into the file given second (by default "ContactSheet.png" in that folder).

#include "ArtWriter.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: kavaro-art <archive folder> [contact sheet file]\n";
        return 2;
    }
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto folder = here.getChildFile(argv[1]);
    const auto sheet = argc == 3 ? here.getChildFile(argv[2]) : folder.getChildFile("ContactSheet.png");
    juce::String error;
    if (!KavaroArt::writeAll(folder, sheet, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
