#include "demologins.h"

namespace jl::admin::demo {

std::string demoUserName(const OfficerDef &officer)
{
    return officer.role == Role::Administrator
               ? std::string("ADMIN")
               : std::string(1, officer.firstName[0]) + officer.lastName;
}

const char *demoPassword(Role role)
{
    switch (role) {
    case Role::Administrator:
        return "ADMIN-DEMO-26";
    case Role::Supervisor:
        return "SHIFT-LEAD-26";
    case Role::Officer:
    case Role::Trainee:
    case Role::NoAccess:
    case Role::NotLinked:
        break;
    }
    return "ON-DUTY-2026";
}

bool demoMustChangePassword(Role role)
{
    return role == Role::Trainee;
}

std::vector<DemoLogin> demoLogins()
{
    std::vector<DemoLogin> logins;
    for (const OfficerDef &officer : officers()) {
        std::string note;
        switch (officer.role) {
        case Role::Supervisor: note = "supervisor"; break;
        case Role::Officer: note = "officer"; break;
        case Role::Trainee: note = "trainee; must change the password at the first login"; break;
        case Role::Administrator: note = "administrator"; break;
        case Role::NoAccess: note = "no access to the jail log"; break;
        case Role::NotLinked: note = "not linked to an employee: refused"; break;
        }
        logins.push_back({demoUserName(officer), demoPassword(officer.role), note});
    }
    return logins;
}

} // namespace jl::admin::demo
