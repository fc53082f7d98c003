#pragma once

#include "devices/SpeakerReactiveLoad.h"
#include "models/vevizu4/RadialIR4DCabinetIRHandler.h"
#include "pyravin_audio/files/AudioFile.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/zip/ZipFile.h"

#include <memory>

/** One built-in cabinet read from a cabinet archive: a zip archive holding the description "Config.json"
    (grid counts "IRs", the speaker's electrical load "Load", render settings "Render") and one WAV entry per
    grid cell, named "P..ZZ..Drr..WW.wav" (Z index at characters 3-4, direction letter at 7, 'R' or 'C' for
    direction 0 and any other for direction 1, radius index at 8-9, W index at 12-13).

    The cabinet owns the decoded responses and the grid that points into them. Reading stops at the first
    fault with a failure result; a cabinet whose result is a failure is never handed to a processor. Besides
    the description's own faults, the reading refuses a grid the processor cannot interpolate (fewer than two
    points on the radial, Z or W axis, no direction or more than the two that entry names can address, no
    samples, a rate that is not positive) and entries it cannot place or play: a name too short to hold the
    indexes, an index outside the counts, fewer frames than the grid's length, samples that are not finite,
    or cells left without a response.

    Everything a hostile archive could use to exhaust memory or time is checked before it is allocated or
    used: the counts (at most 256 points per axis, 2^16 cells), the length (at most 2^20 samples and 2 s),
    the rate (8 kHz to 384 kHz), the size of the description, the inflated size of the entries (bounded by
    what the grid needs), the decoded size of every entry (only the grid's length is decoded, 2^25 samples at
    most for the archive) and the samples (finite, at most 1000 in magnitude). No exception leaves the
    reading. */
class KavaroCabinet
{
public:
    static constexpr const char* noConfigMessage =
        "Error retrieving Cabinet config file, content may be corrupted";
    static constexpr const char* unreadableConfigMessage = "Error reading cabinet file";
    static constexpr const char* badConfigMessage = "Error parsing Cabinet config file";
    static constexpr const char* incompleteConfigMessage = "Cabinet config file is missing mandatory data";
    static constexpr const char* unreadableIRMessage = "Error extracting IR, data may be corrupted";
    static constexpr const char* badIRMessage = "Error loading IR, data may be corrupted";

    /** Reads a cabinet archive; the outcome is in result. */
    explicit KavaroCabinet(const Pyravin::ZipFile& archive);
    virtual ~KavaroCabinet();

    KavaroCabinet(const KavaroCabinet&) = delete;
    KavaroCabinet& operator=(const KavaroCabinet&) = delete;

    /** The neutral cabinet: a 2 x 2 x 2 x 2 grid whose cells all hold the 64-sample unit impulse at 44.1 kHz,
        no distance delay or gain slopes, and a neutral speaker load. Created on the first call, never null.
     */
    static KavaroCabinet* getTransparentCabinet();

    /** Reads the archive into the cabinet and returns a copy of result. */
    Pyravin::Result initialize(const Pyravin::ZipFile& archive);

    /** The grid indexes an impulse-response entry name gives, by character position. */
    void resolveIndexes(const Pyravin::String& name, int& radius, int& angle, int& z, int& w) const;

    Pyravin::OwnedPointersArray<Pyravin::AudioFile> irFiles;
    Pyravin::SpeakerReactiveLoad speakerLoad;
    std::unique_ptr<Pyravin::RadialIR4DCabinetIRHandler> irHandler;
    Pyravin::Result result;

private:
    KavaroCabinet();

    Pyravin::Result fail(const char* message);
    /** The reading of initialize; step is the failure message of the step it is in. */
    Pyravin::Result read(const Pyravin::ZipFile& archive, const char*& step);
};
