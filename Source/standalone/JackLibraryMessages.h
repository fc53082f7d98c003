#pragma once

#include <string>

/**
    libjack's error and information messages, kept instead of printed. JUCE loads libjack by name when it
   scans its JACK driver, and libjack writes every failed try to reach a server to the standard error stream
   (five lines a try when no server runs, though the program then plays through another driver). capture()
   loads the same library first and hands libjack this layer's two message functions: information is dropped,
   and the first error since the last capture is kept, for the program to tell in its own words where it
   helps. Without libjack nothing happens.

    capture() and firstError() run on the message thread. libjack calls the message functions on any thread,
    its process thread too: they neither wait for a lock nor allocate, and an error that comes while the kept
   one is being read is dropped.
*/
namespace JackLibraryMessages
{
/** Loads libjack as JUCE does (once), routes its messages here and forgets the kept error. */
void capture();

/** The first error libjack reported since the last capture(); empty when there was none. */
std::string firstError();
} // namespace JackLibraryMessages
