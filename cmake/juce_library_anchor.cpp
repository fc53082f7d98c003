// The JUCE modules' own sources are added to this library by their CMake
// targets; this file only gives the library a translation unit of its own.
