#pragma once

#include "integrations/quenlo/QuenloPluginInterface.h"

/** One preset of the service as JSON: the program JSON with the service's members "name" ("Untitled"
    when missing), "userId", "userName" and "IdFromQO". Built with the signed-in user's id and name. */
class QuenloProgram : public QuenloPluginInterface::ProgramInterface
{
public:
    explicit QuenloProgram(nlohmann::json json);

    std::string getUserId() const override { return member("userId"); }
    void setUserId(const std::string& userId, bool) override { programJson["userId"] = userId; }
    std::string getUserName() const override { return member("userName"); }
    void setUserName(const std::string& userName) override { programJson["userName"] = userName; }
    std::string getIdFromQO() const override { return member("IdFromQO"); }
    void setIdFromQO(const std::string& id) override { programJson["IdFromQO"] = id; }

private:
    std::string member(const char* name) const;
};
