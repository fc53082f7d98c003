/*
 * Builds the key names and the pitch class names from one table of twelve.
 */
#include "pyravin_audio/pitch/Note.h"

#include <string>

namespace Pyravin
{

namespace
{
constexpr const char* classNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}

const String* Note::getNames()
{
    static const struct Names
    {
        Names()
        {
            for (int key = 0; key < count; ++key)
            {
                // Key 0 lies nine semitones above a C, so adding 9 makes the octave change at C:
                // key 3 gives 12, hence "C1".
                const int semitone = (key + 9) % 12; // pitch class
                const int octave = (key + 9) / 12;
                std::string name(1, classNames[semitone][0]);
                name += std::to_string(octave);
                // For a natural, index 1 is the string's terminator, so the read stays in bounds.
                if (classNames[semitone][1] == '#')
                    name += '#';
                names[key] = String(name.c_str());
            }
        }
        String names[count];
    } table;
    return table.names;
}

String Note::Class::toString(Value value)
{
    // Negative values wrap to large unsigned ones, so one comparison rejects both ends.
    const auto index = static_cast<uint32_t>(value);
    return index < 12 ? String(classNames[index]) : String("Error");
}

} // namespace Pyravin
