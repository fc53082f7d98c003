// Paints the program's artwork and writes the resource archives the resource loader reads ("Commons.rsc"
// and one archive per model display name) into the folder given first, and a contact sheet of every image
// into the file given second (by default "ContactSheet.png" in that folder); with --icon, the program's icon
// for desktop menus.

#include "ArtWriter.h"

#include <iostream>

int main(int argc, char* argv[])
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    if (argc == 4 && juce::String(argv[1]) == "--icon")
    {
        // kavaro-art --icon <file.png> <size>: the program's icon for desktop menus.
        const int size = juce::String(argv[3]).getIntValue();
        if (size < 16 || size > 1024)
        {
            std::cerr << "the icon size is from 16 to 1024 pixels\n";
            return 2;
        }
        juce::String error;
        if (!KavaroArt::writeApplicationIcon(here.getChildFile(argv[2]), size, error))
        {
            std::cerr << error << "\n";
            return 1;
        }
        return 0;
    }
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: kavaro-art <archive folder> [contact sheet file]\n"
                     "       kavaro-art --icon <file.png> <size>\n";
        return 2;
    }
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
