#pragma once

#include <string>

namespace Pyravin
{

/** The Linux platform layer of File: where the special locations lie and how the process's own paths are
    found. Every base folder can be moved by an environment variable, so that tests and trial runs never touch
    the real home folder or need root (an empty variable counts as unset):

    - PYRAVIN_HOME: the home folder, base of every per-user location below; while it is set, the XDG_*
      variables (which point into the real home) are ignored;
    - PYRAVIN_DOCUMENTS_DIR: the documents folder (default XDG_DOCUMENTS_DIR, else ~/Documents);
    - PYRAVIN_USER_DATA_DIR: per-user application data (default XDG_CONFIG_HOME, else ~/.config);
    - PYRAVIN_COMMON_DATA_DIR: machine-wide application data, read-only for the program (default the folder
      "share" beside the executable's folder when there is one, which covers an installation prefix and the
      build tree, else /usr/local/share);
    - PYRAVIN_SHARED_DIR: the folder for data shared by the program's instances, which the program writes
      (default XDG_DATA_HOME, else ~/.local/share);
    - PYRAVIN_CACHE_DIR: the base of the per-program temporary folder (default XDG_CACHE_HOME, else ~/.cache).

    Desktop, music, videos and pictures follow XDG_DESKTOP_DIR, XDG_MUSIC_DIR, XDG_VIDEOS_DIR and
    XDG_PICTURES_DIR, else ~/Desktop, ~/Music, ~/Videos and ~/Pictures. All results are texts, not yet made
    absolute; an empty text means the location is unknown. */
class PlatformFolders
{
public:
    enum Location
    {
        home = 0,
        documents = 1,
        desktop = 2,
        music = 3,
        videos = 4,
        pictures = 5,
        userApplicationData = 6,
        commonApplicationData = 7,
        sharedFolder = 8,
        programs = 9,
        temp = 10,
    };

    /** The folder of a location from home to temp, without the program's name for temp; the empty text for
        any other value. */
    static std::string getFolder(int location);

    /** The home folder: PYRAVIN_HOME, else HOME, else the user database's entry for the current user. */
    static std::string getHomeFolder();

    /** The home folder of the named user from the user database; the empty text when there is no such user.
     */
    static std::string getHomeFolderOfUser(const std::string& userName);

    /** The running executable, from /proc/self/exe; the empty text when it cannot be read. */
    static std::string getExecutablePath();

    /** "<executable's folder>/../share" when that folder exists; else the empty text. */
    static std::string getShareFolderBesideExecutable();

    /** The process's working directory; the empty text when it cannot be determined. */
    static std::string getWorkingDirectory();
};

} // namespace Pyravin
