// Paints the program's artwork and writes the resource archives the resource loader reads ("Commons.rsc"
// and one archive per model display name) and a contact sheet of every image, into the folder given as
// the only argument.

#include "ArtWriter.h"

#include <iostream>

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: kavaro-art <output folder>\n";
        return 2;
    }
    juce::String error;
    if (!KavaroArt::writeAll(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]), error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
