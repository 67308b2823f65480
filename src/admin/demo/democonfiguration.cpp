#include "democonfiguration.h"

#include "bulkinsert.h"
#include "demologins.h"
#include "demomodel.h"

#include "db/server/passwordhash.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <utility>

namespace jl::admin::demo {

namespace {

void writeAgency(DemoJail &jail)
{
    const std::string agencyKey = jail.random.key();
    BulkInsert agency(jail.db, "CFGAGNCY",
                      {"ORG", "ORG_ABBREV", "ORG_COUNTY", "ORG_STATE", "ORG_STATEA",
                       "ORG_HEAD", "ORG_TITLE", "ORG_ADD", "ORG_CITY", "ORG_ZIP", "ORG_MADD",
                       "ORG_MCITY", "ORG_MSTATE", "ORG_MZIP", "ORG_PHONE", "ORI", "UNIQUEKEY",
                       "Pop_Served", "PRIMARY", "ServerKey", "UseNIBRS"});
    agency.text("MARLOW COUNTY SHERIFF'S OFFICE").text(kAgency).text("MARLOW").text("OHIO")
        .text("OH").text("GRANT HOLLOWAY").text("SHERIFF").text("400 COURTHOUSE SQUARE")
        .text("MARLOW").text("45399").text("P.O. BOX 400").text("MARLOW").text("OH")
        .text("45399").text("(937) 555-0100").text("OH0990000").text(agencyKey)
        .integer(184250).integer(1).text(jail.serverKey).integer(1).row();

    const auto logo = agencyLogoJpeg();
    BulkInsert logos(jail.db, "CFGLOGO", {"AGENCY", "AgencyLogo", "UNIQUEKEY"});
    logos.text(agencyKey).blob(logo.data(), int(logo.size())).text(jail.random.key()).row();
}

void writeSharedSettings(DemoJail &jail)
{
    BulkInsert insert(jail.db, "SharedINI",
                      {"VariableGroup", "VariableId", "VariableValue", "UniqueKey"});
    const char *const rows[][3] = {
        {"JailLog", "OfficerLogTimeOut", "1440"},
        {"JailLog", "UseWatchExpiredSound", "TRUE"},
        {"JailLog", "UseWatchBeforeExpireSound", "TRUE"},
        {"JailLog", "WatchExpireWarningSound", ""},
        {"JailLog", "WatchBeforeExpireMinutes", "2"},
        {"JuvenileAges", "S", "18"},
        {"JuvenileAges", "V", "18"},
        {"JuvenileAges", "General", "18"},
    };
    for (const auto &row : rows)
        insert.text(row[0]).text(row[1]).text(row[2]).text(jail.random.key()).row();
}

void writeHousing(DemoJail &jail)
{
    BulkInsert facility(jail.db, "CFGFACI",
                        {"FACILITYID", "FACILITYDESC", "UNIQUEKEY", "ALLOWDAILY",
                         "ALLOWWEEKLY", "WEEKSTART", "ReserveHours", "PERVISITOR"});
    for (const FacilityDef &f : facilities()) {
        facility.text(f.id).text(f.description).text(jail.random.key()).integer(1).integer(3)
            .integer(1).integer(24).integer(1).row();
    }
    BulkInsert dorm(jail.db, "CFGDORMS", {"DORMCODE", "FACILITYID", "DORMDESC", "UNIQUEKEY"});
    BulkInsert cell(jail.db, "CFGCELL",
                    {"CELLKEY", "FACILITYID", "DORMCODE", "CellNo", "CAPACITY", "UNIQUEKEY"});
    const auto dormDefs = dorms();
    jail.dormCells.resize(dormDefs.size());
    for (size_t d = 0; d < dormDefs.size(); ++d) {
        const DormDef &def = dormDefs[d];
        const char *facilityId = facilities()[size_t(def.facility)].id;
        dorm.text(def.code).text(facilityId).text(def.description).text(jail.random.key())
            .row();
        for (int c = 1; c <= def.cells; ++c) {
            char number[16];
            std::snprintf(number, sizeof number, "%s-%d%02d", def.cellPrefix,
                          1 + (c - 1) / 10, 1 + (c - 1) % 10);
            Cell made{jail.random.key(), number, int(d)};
            cell.text(made.key).text(facilityId).text(def.code).text(made.number)
                .integer(def.cellCapacity).text(made.key).row();
            jail.dormCells[d].push_back(int(jail.cells.size()));
            jail.cells.push_back(std::move(made));
        }
    }
}

void writeCodes(DemoJail &jail)
{
    BulkInsert log(jail.db, "CFGLOG",
                   {"LOGCODE", "CODEDESC", "COLOR", "UNIQUEKEY",
                    "ConsulateNotificationLogCode", "LogTypeUse",
                    "AutomaticCountAdjustmentType"});
    for (const LogCodeDef &c : logCodes()) {
        log.text(c.code).text(c.description).text(c.color).text(jail.random.key())
            .integer(c.consulate ? 1 : 0).text(c.logTypeUse).integer(c.countAdjustment)
            .row();
    }
    BulkInsert watchType(jail.db, "CfgWatchType", {"UniqueKey", "Description", "TimeInterval"});
    for (const WatchTypeDef &w : watchTypes()) {
        jail.watchTypeKeys.push_back(jail.random.key());
        watchType.text(jail.watchTypeKeys.back()).text(w.description).integer(w.minutes).row();
    }
    BulkInsert condition(jail.db, "CfgConditionAttitude", {"Description", "UniqueKey"});
    for (const char *text : conditionAttitudes()) {
        jail.conditionKeys.push_back(jail.random.key());
        condition.text(text).text(jail.conditionKeys.back()).row();
    }

    BulkInsert race(jail.db, "CFGRACE", {"RACE", "DESCRIPT", "FBI_RACECODE", "UNIQUEKEY"});
    BulkInsert raceFbi(jail.db, "CFGRACE_FBI", {"FBI_RACECODE", "DESCRIPT", "UNIQUEKEY"});
    for (const CodeDef &r : races()) {
        race.text(r.code).text(r.description).text(r.code).text(jail.random.key()).row();
        raceFbi.text(r.code).text(r.description).text(jail.random.key()).row();
    }
    BulkInsert gender(jail.db, "CFGGEND", {"SEX", "DESCRIPT", "FBI_GENDCODE", "UNIQUEKEY"});
    BulkInsert genderFbi(jail.db, "CFGGEND_FBI", {"FBI_GENDCODE", "DESCRIPT", "UNIQUEKEY"});
    for (const CodeDef &g : genders()) {
        gender.text(g.code).text(g.description).text(g.code).text(jail.random.key()).row();
        genderFbi.text(g.code).text(g.description).text(jail.random.key()).row();
    }
    BulkInsert numberTypes(jail.db, "CfgNextNumber", {"TYPE", "DESCRIPT", "UNIQUEKEY"});
    for (const auto &[type, text] : {std::pair{"JBN", "JAIL BOOKING"},
                                     std::pair{"JLG", "JAIL LOG ENTRY"},
                                     std::pair{"MNI", "MASTER NAME INDEX"},
                                     std::pair{"PER", "PERSONNEL"}}) {
        numberTypes.text(type).text(text).text(jail.random.key()).row();
    }
    BulkInsert areaCode(jail.db, "AREACODE", {"AREACODE", "DESCRIPT", "UNIQUEKEY"});
    areaCode.text("937").text("MARLOW COUNTY").text(jail.random.key()).row();
    jail.divisionKey = jail.random.key();
    BulkInsert division(jail.db, "CFGDIVISIONS", {"DIVISION", "DESCRIPT", "UNIQUEKEY"});
    division.text("DETENTION").text("JAIL OPERATIONS DIVISION").text(jail.divisionKey).row();
    BulkInsert rank(jail.db, "CFGRANK", {"RANK", "DESCRIPT", "UNIQUEKEY"});
    for (const char *r : {"ADMINISTRATOR", "CLERK", "DEPUTY", "DETENTION OFFICER",
                          "LIEUTENANT", "SERGEANT"}) {
        rank.text(r).text(r).text(jail.random.key()).row();
    }
}

const char *rankTitle(const char *rank)
{
    if (std::strcmp(rank, "LIEUTENANT") == 0)
        return "LT";
    if (std::strcmp(rank, "SERGEANT") == 0)
        return "SGT";
    if (std::strcmp(rank, "DEPUTY") == 0)
        return "DEP";
    if (std::strcmp(rank, "DETENTION OFFICER") == 0)
        return "DO";
    return "";
}

using Right = std::array<const char *, 4>;

std::vector<Right> rightsOf(const OfficerDef &d)
{
    const char *full = "FA";
    const char *limited = "LA";
    const char *none = "XX";
    auto jailLog = [](const char *section, const char *level) {
        return Right{"JAIL", "JAILLOG", section, level};
    };
    auto juvenile = [](const char *level) {
        return std::vector<Right>{{"JAIL", "ALL_APPS", "VIEWJUV", level},
                                  {"RMS", "ALL_APPS", "VIEWJUV", level}};
    };
    std::vector<Right> rights;
    switch (d.role) {
    case Role::Supervisor:
    case Role::Administrator:
        rights = {jailLog("RUN", full), jailLog("AddLogRecords", full),
                  jailLog("EditLogRecords", full), jailLog("EditExpiredLogs", full),
                  jailLog("AccessSupervisorLog", full)};
        break;
    case Role::Officer:
    case Role::NotLinked:
        rights = {jailLog("RUN", full), jailLog("AddLogRecords", full),
                  jailLog("EditLogRecords", limited), jailLog("EditExpiredLogs", none),
                  jailLog("AccessSupervisorLog", none)};
        break;
    case Role::Trainee:
        rights = {jailLog("RUN", limited), jailLog("AddLogRecords", full),
                  jailLog("EditLogRecords", limited), jailLog("EditExpiredLogs", none),
                  jailLog("AccessSupervisorLog", none)};
        break;
    case Role::NoAccess:
        return {jailLog("RUN", none)};
    }
    for (const Right &r : juvenile(d.juvenileRight ? full : none))
        rights.push_back(r);
    return rights;
}

void writeOfficers(DemoJail &jail)
{
    for (const OfficerDef &def : officers()) {
        Officer o;
        o.def = &def;
        o.hired = toSeconds(jail.now - jail.random.uniform(1, 20) * kYear);
        jail.officers.push_back(o);
    }
    // Personnel numbers in order of hiring.
    std::vector<size_t> order(jail.officers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&jail](size_t a, size_t b) {
        return jail.officers[a].hired < jail.officers[b].hired;
    });
    for (size_t i : order)
        jail.officers[i].perno = jail.numbers.issue("PER", yearOf(jail.officers[i].hired));

    BulkInsert employee(jail.db, "EMPMAST",
                        {"NAME", "PERNO", "CALLNO", "HIDE", "LNAME", "FNAME", "MNAME",
                         "TITLE", "EMPID", "BADGE_NUMBER", "RANK", "UNIT", "AGENCY",
                         "PrimaryAgency", "DIVISION", "OFFICE_NO", "EMAIL", "APPOINTD",
                         "HIRED", "UNIQUEKEY"});
    BulkInsert user(jail.db, "Users",
                    {"UserName", "PerNo", "WindowsUserName", "UseWindowsAuthentication",
                     "PwdChangeNow", "EncryptedPassword", "PwdLastChanged", "UNIQUEKEY"});
    // Hashing is slow on purpose: each distinct password once.
    std::map<std::string, std::string> hashes;
    auto hashOf = [&hashes](const char *password) -> const std::string & {
        auto found = hashes.find(password);
        if (found == hashes.end()) {
            const QString hash = jl::server::hashPassword(QString::fromLatin1(password));
            found = hashes.emplace(password, hash.toStdString()).first;
        }
        return found->second;
    };
    BulkInsert access(jail.db, "AccessV4",
                      {"SUITE", "MODULE", "SECTION", "LEVEL", "PERNO", "UNIQUEKEY"});
    int call = 101;
    for (size_t index = 0; index < jail.officers.size(); ++index) {
        Officer &o = jail.officers[index];
        const OfficerDef &d = *o.def;
        o.name = std::string(d.lastName) + ", " + d.firstName
                 + (*d.middleName ? std::string(" ") + d.middleName : std::string());
        o.userName = demoUserName(d);
        o.key = jail.random.key();
        std::string lowerUser = o.userName;
        std::transform(lowerUser.begin(), lowerUser.end(), lowerUser.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        const bool linked = d.role != Role::NotLinked;
        if (linked) {
            const std::string callNo = "J" + std::to_string(call);
            const std::string empId = "E" + std::to_string(1000 + call);
            const std::string badge = std::to_string(4300 + call);
            const std::string phone = "(937)555-0" + std::to_string(call);
            ++call;
            employee.text(o.name).text(o.perno).text(callNo).integer(0).text(d.lastName)
                .text(d.firstName).textOrNull(d.middleName).text(rankTitle(d.rank))
                .text(empId).text(badge).text(d.rank).text("DETENTION").text(kAgency)
                .text(kAgency).text(jail.divisionKey).text(phone)
                .text(lowerUser + "@marlowsheriff.example").real(o.hired)
                .real(o.hired).text(o.key).row();
        }
        user.text(o.userName).text(linked ? o.perno : std::string("NOLINK"))
            .text(lowerUser).integer(0).integer(demoMustChangePassword(d.role) ? 1 : 0)
            .text(hashOf(demoPassword(d.role))).real(jail.now).text(jail.random.key()).row();
        for (const auto &[suite, module, section, level] : rightsOf(d))
            access.text(suite).text(module).text(section).text(level)
                .text(linked ? o.perno : std::string("NOLINK")).text(jail.random.key()).row();
        if (d.role == Role::Officer || d.role == Role::Trainee)
            (d.nightShift ? jail.nightOfficers : jail.dayOfficers).push_back(int(index));
        else if (d.role == Role::Supervisor)
            (d.nightShift ? jail.nightSupervisors : jail.daySupervisors).push_back(int(index));
    }
}

void writeAccessCatalogue(DemoJail &jail)
{
    struct Section
    {
        const char *suite, *module, *section, *moduleText, *sectionText;
    };
    const Section sections[] = {
        {"JAIL", "JAILLOG", "RUN", "JAIL LOG", "Run the jail log"},
        {"JAIL", "JAILLOG", "AddLogRecords", "JAIL LOG", "Add log entries"},
        {"JAIL", "JAILLOG", "EditLogRecords", "JAIL LOG", "Edit log entries and links"},
        {"JAIL", "JAILLOG", "EditExpiredLogs", "JAIL LOG",
         "Edit log entries past the edit time-out"},
        {"JAIL", "JAILLOG", "AccessSupervisorLog", "JAIL LOG", "Use the supervisor log"},
        {"JAIL", "ALL_APPS", "VIEWJUV", "ALL JAIL PROGRAMS", "View juvenile information"},
        {"RMS", "ALL_APPS", "VIEWJUV", "ALL RECORDS PROGRAMS", "View juvenile information"},
    };
    const char *const levels[][2] = {
        {"FA", "Full access"}, {"LA", "Limited access (own records)"}, {"XX", "No access"}};
    BulkInsert insert(jail.db, "UAMODULES",
                      {"SUITE", "MODULE", "SECTION", "LEVEL", "MODULEDESC", "SECTIONDESC",
                       "LEVELDESC", "AVAILABLE", "UNIQUEKEY"});
    for (const Section &s : sections) {
        for (const auto &level : levels) {
            insert.text(s.suite).text(s.module).text(s.section).text(level[0])
                .text(s.moduleText).text(s.sectionText).text(level[1]).integer(1)
                .text(jail.random.key()).row();
        }
    }
}

} // namespace

void writeConfiguration(DemoJail &jail)
{
    writeAgency(jail);
    writeSharedSettings(jail);
    writeHousing(jail);
    writeCodes(jail);
    writeOfficers(jail);
    writeAccessCatalogue(jail);
}

} // namespace jl::admin::demo
