#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Pyravin::juce_ext
{

/** The desktop's own file dialog on Linux: zenity (GNOME's) or kdialog (KDE's), the one JUCE's FileChooser
    picks (kdialog in a KDE session or where zenity is missing), given the title, start and pattern as
    JUCE 7 gives them. Unlike JUCE's, it looks for the helpers along PATH instead of running `which`, and it
    starts the helper through SpawnedProcess, not fork(): neither copies the program's memory map while the
    audio thread plays. The helper's working folder is set for it alone (JUCE moves the program's own).

    A thread of its own reads the helper's answer, reaps it and hands the file to the message thread. */
class DesktopFileDialog
{
public:
    struct Request
    {
        bool forSaving = false;
        juce::String title;
        juce::File start;
        /** Patterns such as "*.wav", several parted by ';' or ','. */
        juce::String pattern;
        /** The window the dialog belongs to (X11 window id), 0 for none. */
        juce::uint64 windowId = 0;
    };

    /** How a helper is started for a request: its command line, the folder it starts in (none: the
        program's) and the environment entries it gets besides the program's. */
    struct Invocation
    {
        juce::StringArray command;
        juce::File workingDirectory;
        juce::StringArray environment;
    };

    /** The helpers installed: their paths along PATH, empty where one is missing. */
    struct Helpers
    {
        juce::String zenity;
        juce::String kdialog;
        bool kdeSession = false;
    };
    static Helpers installedHelpers();

    /** The helper's invocation for the request, as JUCE's chooser builds it (openMode or saveMode with
        warnAboutOverwriting, files only); an empty command when neither helper is installed. */
    static Invocation invocationFor(const Request& request, const Helpers& helpers);

    /** The file a helper's answer names (a name relative to the folder it ran in), or a default juce::File
        when the answer is empty (the dialog was cancelled or failed). */
    static juce::File fileFrom(const juce::String& answer, const Invocation& invocation);

    /** Shows the dialog and returns at once: false when no helper is installed or it could not be started,
        else the completion runs later on the message thread with the picked file (a default juce::File when
        cancelled). One dialog at a time: a new one ends an open one, whose completion is then never called;
        so does close(). */
    static bool open(const Request& request, std::function<void(const juce::File&)> completion);
    static void close();
};

} // namespace Pyravin::juce_ext
