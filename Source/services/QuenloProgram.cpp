/*
 * Completes a preset's JSON on construction, replacing the user id and name it brought, and reads
 * its text members back out of that same JSON.
 */
#include "services/QuenloProgram.h"

#include "integrations/quenlo/QuenloManager.h"

QuenloProgram::QuenloProgram(nlohmann::json json)
{
    programJson = std::move(json);
    if (!programJson.is_object() || !programJson.contains("name"))
        programJson["name"] = "Untitled";
    setUserId(QuenloManager::getUserId(), false);
    setUserName(QuenloManager::getUserName());
}

std::string QuenloProgram::member(const char* name) const
{
    // An absent member reads as an empty string.
    if (programJson.is_object() && programJson.contains(name))
        return programJson.at(name).get<std::string>();
    return {};
}
