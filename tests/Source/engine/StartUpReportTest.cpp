#include "engine/application/StartUpReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The one notice the first window shows: the files left out under their heading, a line each, then the
// shell's lines a blank line apart; the program's report moves into the application's and is then empty.
TEST(StartUpReport, OneNoticeOfTheFilesLeftOutThenTheShellsLines)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> lines;
        std::string notice;
    };
    const Case cases[] = {
        {"nothing", {}, {}, ""},
        {"files only",
         {"a.bank: cut short", "b.bank: a FIFO"},
         {},
         "Some files were left out at start:\n\n"
         "a.bank: cut short\nb.bank: a FIFO"},
        {"lines only",
         {},
         {"settings\nnot saved", "no data folder"},
         "settings\nnot saved\n\nno data folder"},
        {"both",
         {"a.bank: cut short"},
         {"settings"},
         "Some files were left out at start:\n\na.bank: cut short"
         "\n\nsettings"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartUpReport application;
        StartUpReport shell;
        for (const std::string& file : c.files)
            application.addLeftOutFile(Pyravin::String(file.c_str()));
        for (const std::string& line : c.lines)
            shell.addLine(Pyravin::String(line.c_str()), Pyravin::String());
        application.takeFrom(shell);
        EXPECT_EQ(application.notice().toStdString(), c.notice);
        EXPECT_EQ(shell.notice().toStdString(), "") << "taken";
    }
}
