#pragma once

#include "demodata.h"

#include <string>
#include <vector>

namespace jl::admin::demo {

// The login name of an officer of the demo jail.
std::string demoUserName(const OfficerDef &officer);

// The documented password of a role (as typed at login).
const char *demoPassword(Role role);

// Whether that role's users must change the password at their first login.
bool demoMustChangePassword(Role role);

struct DemoLogin
{
    std::string userName;
    std::string password;
    std::string note;
};

// Every user of the demo jail with its password, in the order of the officers.
std::vector<DemoLogin> demoLogins();

} // namespace jl::admin::demo
