// Writes the player's files as the program names them, for the program tests in Python, as JSON to the file
// named by its one argument: the product's name and folder, the suffix of a save's temporary file, the ending
// of a bank file's name, and per player file of the program's list (by its key) the user's folder it lies in,
// whether it lies in the product's folder there and its name.

#include "Product.h"
#include "engine/application/PlayerFiles.h"

#include <fstream>
#include <iostream>
#include <string>

namespace
{
/** The text as a JSON string. */
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* folderName(PlayerFiles::Folder folder)
{
    switch (folder)
    {
    case PlayerFiles::Folder::documents:
        return "documents";
    case PlayerFiles::Folder::userApplicationData:
        return "userApplicationData";
    case PlayerFiles::Folder::sharedData:
        return "sharedData";
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: " << argv[0] << " OUTPUT.json\n";
        return 2;
    }
    std::string json =
        "{\n  \"product\": " + quoted(Product::name) + ",\n  \"productFolder\": " + quoted(Product::folder) +
        ",\n  \"savingSuffix\": " + quoted(PlayerFiles::savingSuffix) +
        ",\n  \"bankExtension\": " + quoted(Pyravin::BankFiles::extension) + ",\n  \"files\": {";
    const char* separator = "\n";
    for (const PlayerFiles::PlayerFile* listed : PlayerFiles::all)
    {
        const PlayerFiles::PlayerFile& file = *listed;
        json += separator + std::string("    ") + quoted(file.key) +
                ": {\"folder\": " + quoted(folderName(file.folder)) +
                ", \"inProductFolder\": " + (file.inProductFolder ? "true" : "false") +
                ", \"name\": " + quoted(PlayerFiles::nameOf(file)) + "}";
        separator = ",\n";
    }
    json += "\n  }\n}\n";
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out)
    {
        std::cerr << "Cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
