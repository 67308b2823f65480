#include "schemadef_parts.h"

namespace jl::schema::def {

namespace {

const QString kEmpMast = QStringLiteral("EMPMAST");
const QString kUserAccess = QStringLiteral("USERACCESS");
const QString kMni = QStringLiteral("MNI");

Table employees()
{
    const QString name = QStringLiteral("EMPMAST");
    Table t{name, kEmpMast, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("NAME"), 72),
        notNull(text(QStringLiteral("PERNO"), 15)),
        text(QStringLiteral("CALLNO"), 5),
        flag(QStringLiteral("HIDE")),
        text(QStringLiteral("SSN"), 11),
        text(QStringLiteral("LNAME"), 25),
        text(QStringLiteral("FNAME"), 25),
        text(QStringLiteral("MNAME"), 25),
        text(QStringLiteral("TITLE"), 8),
        text(QStringLiteral("EMPID"), 15),
        text(QStringLiteral("BADGE_NUMBER"), 15),
        text(QStringLiteral("CALLNONEW"), 5),
        text(QStringLiteral("CALLNOOLD"), 5),
        text(QStringLiteral("CALLNOARC"), 5),
        text(QStringLiteral("CALLNOB"), 5),
        text(QStringLiteral("CLASS"), 55),
        text(QStringLiteral("RANK"), 20),
        text(QStringLiteral("UNIT_POS"), 20),
        text(QStringLiteral("UNIT"), 40),
        text(QStringLiteral("AGENCY"), 4),
        text(QStringLiteral("PrimaryAgency"), 4),
        text(QStringLiteral("DIVISION"), 22),  // CFGDivisions.UNIQUEKEY
    };
    for (int i = 1; i <= 10; ++i) {
        const QString unit = QStringLiteral("UNIT%1").arg(i, 2, 10, QLatin1Char('0'));
        t.columns.push_back(text(unit, 40));
        t.columns.push_back(text(unit + QStringLiteral("_POS"), 20));
    }
    const std::vector<Column> rest = {
        text(QStringLiteral("DISPZONE"), 4),
        text(QStringLiteral("OFFICE_NO"), 13),
        text(QStringLiteral("OFFICE_EXT"), 10),
        text(QStringLiteral("PAGER"), 20),
        text(QStringLiteral("PAGE_TYPE"), 1),
        text(QStringLiteral("CELLULAR"), 13),
        text(QStringLiteral("VOICE"), 13),
        text(QStringLiteral("VOICE_EXT"), 10),
        text(QStringLiteral("EMAIL"), 40),
        text(QStringLiteral("OTHER"), 40),
        text(QStringLiteral("PAGE_GTW"), 40),
        dateTime(QStringLiteral("APPOINTD")),
        dateTime(QStringLiteral("HIRED")),
        flag(QStringLiteral("T4_TIMER_DISABLED")),
        uniqueKey(),
        flag(QStringLiteral("ISAPPARATUS")),
    };
    t.columns.insert(t.columns.end(), rest.begin(), rest.end());
    t.primaryKey = {QStringLiteral("PERNO")};
    t.indexes = {
        index(name, QStringLiteral("UNIQUEKEY"), {QStringLiteral("UNIQUEKEY")}, true),
        index(name, QStringLiteral("LNAME"),
              {QStringLiteral("LNAME"), QStringLiteral("FNAME"), QStringLiteral("MNAME")}),
        index(name, QStringLiteral("FNAME"), {QStringLiteral("FNAME")}),
        index(name, QStringLiteral("CALLNO"), {QStringLiteral("CALLNO")}),
    };
    return t;
}

Table users()
{
    const QString name = QStringLiteral("Users");
    Table t{name, kEmpMast, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("UserName"), 15)),
        text(QStringLiteral("PerNo"), 15),
        text(QStringLiteral("WindowsUserName"), 30),
        flag(QStringLiteral("UseWindowsAuthentication")),
        text(QStringLiteral("EncryptedPassword"), 128),  // the server's own form
        dateTime(QStringLiteral("PwdLastChanged")),
        flag(QStringLiteral("PwdChangeNow")),
        uniqueKey(),
        // The lockout, kept and decided by the login procedure alone.
        notNull(withDefault(integer(QStringLiteral("FailedLogins")), QStringLiteral("0"))),
        dateTime(QStringLiteral("LockedUntil")),
    };
    t.primaryKey = {QStringLiteral("UserName")};
    t.indexes = {
        index(name, QStringLiteral("PerNo"), {QStringLiteral("PerNo")}),
        index(name, QStringLiteral("WindowsUserName"), {QStringLiteral("WindowsUserName")}),
    };
    return t;
}

Table loginHistory()
{
    const QString name = QStringLiteral("LoginHistory");
    Table t{name, kEmpMast, {}, {}, {}};
    t.columns = {
        dateTime(QStringLiteral("EventTime")),
        text(QStringLiteral("UserName"), 15),
        text(QStringLiteral("Workstation"), 30),
        text(QStringLiteral("ModuleName"), 128),
        text(QStringLiteral("ModuleVersion"), 128),
        flag(QStringLiteral("PrimaryLogin")),
        text(QStringLiteral("Outcome"), 20),   // e.g. LOGIN, FAILED, LOGOUT
        text(QStringLiteral("Message"), 300),
        text(QStringLiteral("LoginSessionKey"), 22),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("User"),
              {QStringLiteral("UserName"), QStringLiteral("EventTime")}),
        index(name, QStringLiteral("Session"), {QStringLiteral("LoginSessionKey")}),
    };
    return t;
}

Table savedSearches()
{
    const QString name = QStringLiteral("SavedSearches");
    Table t{name, kEmpMast, {}, {}, {}};
    t.columns = {
        notNull(uniqueKey(QStringLiteral("UniqueKey"))),
        text(QStringLiteral("ProgramName"), 50),
        text(QStringLiteral("PerNo"), 15),
        text(QStringLiteral("SearchName"), 100),
        memo(QStringLiteral("SearchState")),
        memo(QStringLiteral("SearchSummary")),
    };
    t.primaryKey = {QStringLiteral("UniqueKey")};
    t.indexes = {
        index(name, QStringLiteral("Owner"),
              {QStringLiteral("ProgramName"), QStringLiteral("PerNo"),
               QStringLiteral("SearchName")}),
    };
    return t;
}

Table accessRights()
{
    const QString name = QStringLiteral("AccessV4");
    Table t{name, kUserAccess, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("SUITE"), 20),
        text(QStringLiteral("MODULE"), 30),
        text(QStringLiteral("SECTION"), 40),
        text(QStringLiteral("LEVEL"), 2),
        text(QStringLiteral("PERNO"), 15),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("Grant"),
              {QStringLiteral("PERNO"), QStringLiteral("SUITE"), QStringLiteral("MODULE"),
               QStringLiteral("SECTION")}),
    };
    return t;
}

Table accessCatalogue()
{
    const QString name = QStringLiteral("UAMODULES");
    Table t{name, kUserAccess, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("SUITE"), 20),
        text(QStringLiteral("MODULE"), 30),
        text(QStringLiteral("SECTION"), 40),
        text(QStringLiteral("LEVEL"), 2),
        text(QStringLiteral("MODULEDESC"), 100),
        text(QStringLiteral("SECTIONDESC"), 100),
        text(QStringLiteral("LEVELDESC"), 100),
        flag(QStringLiteral("AVAILABLE"), true),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("Level"),
              {QStringLiteral("SUITE"), QStringLiteral("MODULE"), QStringLiteral("SECTION"),
               QStringLiteral("LEVEL")}),
    };
    return t;
}

Table aliases()
{
    const QString name = QStringLiteral("MNI_AKA");
    Table t{name, kMni, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("TVRAId"), 15),
        text(QStringLiteral("LName"), 25),
        text(QStringLiteral("FName"), 25),
        text(QStringLiteral("MName"), 25),
        dateTime(QStringLiteral("DOB")),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("TVRAId"), {QStringLiteral("TVRAId")}),
        index(name, QStringLiteral("LName"),
              {QStringLiteral("LName"), QStringLiteral("FName"), QStringLiteral("MName")}),
        index(name, QStringLiteral("FName"), {QStringLiteral("FName")}),
    };
    return t;
}

Table streetNames()
{
    const QString name = QStringLiteral("MNI_SNAM");
    Table t{name, kMni, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("TVRAId"), 15),
        text(QStringLiteral("STREETNAME"), 20),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {
        index(name, QStringLiteral("TVRAId"), {QStringLiteral("TVRAId")}),
        index(name, QStringLiteral("STREETNAME"), {QStringLiteral("STREETNAME")}),
    };
    return t;
}

} // namespace

void addPersonnelTables(Schema &schema)
{
    schema.tables.push_back(employees());
    schema.tables.push_back(users());
    schema.tables.push_back(loginHistory());
    schema.tables.push_back(savedSearches());
    schema.tables.push_back(accessRights());
    schema.tables.push_back(accessCatalogue());
}

void addPersonIndexTables(Schema &schema)
{
    schema.tables.push_back(aliases());
    schema.tables.push_back(streetNames());
}

} // namespace jl::schema::def
