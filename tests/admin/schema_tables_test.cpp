// Every table, view and column the program and its reports reach exists, in
// the definition and in a database built from it.

#include "admin/adminconnection.h"
#include "admin/schemabuilder.h"
#include "db/schema/schemadef.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using jl::schema::currentSchema;

namespace {

// One table or view the program uses: its name, the database its definition must give, and the
// columns that must exist.
struct Expected
{
    const char *name;
    const char *database;
    // Compared upper-cased, so the case written here does not matter.
    std::vector<const char *> columns;
};

// Lets gtest print a failing case by its name.
void PrintTo(const Expected &c, std::ostream *os)
{
    *os << c.name;
}

// Names as the statements write them; the engine matches them without regard to case.
const Expected kExpected[] = {
    {"JBLOG", "JAIL",
     {"JAILLOGNO", "DATE", "TIME", "EntryDateTime", "OccurrenceDateTime", "LOGENTRY",
      "LogAudioEntry", "OFFICER", "PERNO", "USERNAME", "PRIORITY", "LOGCODE", "CODEDESC",
      "FACICODE", "FACILITY", "DOORMSCODE", "DOORMSDESC", "RUNNINGCOUNT", "SupervisorLog",
      "WatchLogFKey", "CellNo", "ConditionAttitudeFKey", "VIC_UPDATE", "UNIQUEKEY"}},
    {"JL_JB_XREF", "JAIL", {"JAILOGNO", "BOOKNO", "MNINO", "UNIQUEKEY"}},
    {"JAILBOOK", "JAIL",
     {"BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "FACICODE", "FACILITY",
      "UNIQUEKEY", "JUVENILE", "CELLKEY", "CellNo", "WEEKENER", "NAMERELEAS", "DOB", "Sex",
      "Race"}},
    {"JBHISTO", "JAIL",
     {"BookNo", "TVRAID", "LName", "FName", "MName", "Title", "Facility", "FaciCode",
      "CellKey", "NAMERELEAS"}},
    {"JAILBOOK_JBHISTO_VIEW", "JAIL",
     {"BOOKNO", "LNAME", "FNAME", "MNAME", "Title", "DOB", "Sex", "Race", "JUVENILE",
      "CELLNO"}},
    {"JBWatchLog", "JAIL",
     {"UniqueKey", "WatchStart", "WatchEnd", "BookNo", "WatchTypeFKey", "Complete", "Suspend"}},
    {"CfgWatchType", "JAIL", {"UniqueKey", "Description", "TimeInterval"}},
    {"CFGCELL", "JAIL", {"CELLKEY", "FACILITYID", "DORMCODE", "CellNo"}},
    {"CfgDorms", "JAIL", {"FacilityId", "DormCode", "DormDesc", "UNIQUEKEY"}},
    {"CFGFACI", "JAIL",
     {"FACILITYID", "FACILITYDESC", "UNIQUEKEY", "ALLOWDAILY", "ALLOWWEEKLY", "WEEKSTART",
      "ReserveHours", "PERVISITOR"}},
    {"CFGLOG", "JAIL",
     {"LOGCODE", "CODEDESC", "COLOR", "UNIQUEKEY", "ConsulateNotificationLogCode",
      "LogTypeUse", "AutomaticCountAdjustmentType"}},
    {"CfgConditionAttitude", "JAIL", {"Description", "UniqueKey"}},
    {"JAILTRANSLOG", "JAIL",
     {"KEY1", "KEY2", "KEY3", "EVENT_DATE", "EVENT_TIME", "EVENT_STAMP", "EVENT",
      "EVENT_TABLE", "USER_ID", "USER_KEY", "NOTE1", "NOTE2", "NOTE3", "UNIQUEKEY"}},
    {"ConnectLib", "CFG", {"ProgramID", "ConnString", "HelpFile", "LogFile", "UseInitial"}},
    {"SharedINI", "CFG", {"VariableGroup", "VariableId", "VariableValue", "UniqueKey"}},
    {"CFGAGNCY", "CFG",
     {"ORG", "ORG_ABBREV", "ORG_COUNTY", "ORG_STATE", "ORG_STATEA", "ORG_HEAD", "ORG_TITLE",
      "ORG_ADD", "ORG_CITY", "ORG_ZIP", "ORG_MADD", "ORG_MCITY", "ORG_MSTATE", "ORG_MZIP",
      "ORG_PHONE", "ORI", "UNIQUEKEY", "Pop_Served", "PRIMARY", "ServerKey", "UseNIBRS"}},
    {"CFGLOGO", "CFG", {"AGENCY", "AgencyLogo", "UNIQUEKEY"}},
    {"qvNextNumber", "CFG", {"NumberType", "Agency", "ServerKey", "NumberYear", "LastNumber"}},
    {"CFGRACE", "CFG", {"RACE", "DESCRIPT", "UNIQUEKEY"}},
    {"CFGGEND", "CFG", {"DESCRIPT", "UNIQUEKEY"}},
    {"CFGDivisions", "CFG", {"DIVISION", "UNIQUEKEY"}},
    {"CfgChoices", "CFG", {"GroupID", "Priority", "LongDescr"}},
    {"CfgNextNumber", "CFG", {"TYPE"}},
    {"AREACODE", "CFG", {"AREACODE"}},
    {"CfgPropertyType", "CFG", {"LastModified", "ModifiedBy"}},
    {"vwqv_CfgGeoAreaNames", "CAD",
     {"GEO_PRIMARY_NAME", "GEO_LAW_SUB1_NAME", "GEO_LAW_SUB3_NAME", "GEO_FIRE_SUB1_NAME",
      "GEO_FIRE_SUB3_NAME", "GEO_EMS_SUB1_NAME", "GEO_EMS_SUB3_NAME"}},
    {"CADGEO", "CAD", {"STREET"}},
    {"EmpMast", "EMPMAST",
     {"NAME", "PERNO", "CALLNO", "HIDE", "SSN", "LNAME", "FNAME", "MNAME", "TITLE", "EMPID",
      "CALLNONEW", "CALLNOOLD", "CALLNOARC", "CALLNOB", "CLASS", "RANK", "UNIT_POS", "UNIT",
      "AGENCY", "UNIT01", "UNIT10_POS", "DISPZONE", "OFFICE_NO", "OFFICE_EXT", "PAGER",
      "PAGE_TYPE", "CELLULAR", "VOICE", "VOICE_EXT", "EMAIL", "OTHER", "PAGE_GTW",
      "APPOINTD", "HIRED", "T4_TIMER_DISABLED", "UNIQUEKEY", "ISAPPARATUS", "BADGE_NUMBER",
      "PrimaryAgency", "Office_No", "DIVISION"}},
    {"Users", "EMPMAST",
     {"UserName", "PerNo", "WindowsUserName", "UseWindowsAuthentication", "EncryptedPassword",
      "PwdLastChanged", "PwdChangeNow"}},
    {"SavedSearches", "EMPMAST",
     {"UniqueKey", "ProgramName", "PerNo", "SearchName", "SearchState", "SearchSummary"}},
    {"LoginHistory", "EMPMAST",
     {"EventTime", "UserName", "Workstation", "ModuleName", "Outcome", "Message"}},
    {"AccessV4", "USERACCESS", {"SUITE", "MODULE", "SECTION", "LEVEL", "PERNO", "UNIQUEKEY"}},
    {"UAMODULES", "USERACCESS",
     {"SUITE", "MODULE", "SECTION", "LEVEL", "MODULEDESC", "SECTIONDESC", "LEVELDESC",
      "AVAILABLE", "UNIQUEKEY"}},
    {"MNI_AKA", "MNI", {"TVRAId", "LName", "FName", "MName"}},
    {"MNI_SNAM", "MNI", {"TVRAId", "STREETNAME"}},
};

// The master configuration opens these code tables by name.
const char *const kCodeTables[] = {
    "CFGUNIT", "CFGGNXTN", "CFG_PGEO", "CFGRANK", "CFGPUNIT", "CFGPOSIT", "CFGINTEL",
    "CFGHAIR", "CFGEYES", "CFGSTATE", "CFGSTATES", "CFGRACE_FBI", "CFGHAIR_FBI",
    "CFGEYES_FBI", "CFGGEND_FBI", "NCICCODE", "GANGCFG", "VEHCLR", "VEHSTYLE", "PAGE_GTW",
    "PAGE_TXQ", "CfgServer", "CfgAGNCYAPP", "CFGIBRS", "CfgTerminateReason",
    "CFG_EMPMAST_ID_TYPE", "CfgEmpMastHistType", "CfgEmpMastHistFields",
    "CfgSolvabilityQuestions", "CfgCourtTypes", "CfgCaseRoles", "CfgCountry",
    "CfgBusinessTypeStandard", "CfgBusinessType", "CfgCaseActivity",
};

// Column names of the named table, else of the view of that name, upper-cased so the comparison
// ignores case; the name must be one of the two, which the test asserts before calling.
QStringList definedColumns(const Expected &expected)
{
    QStringList names;
    const auto *table = currentSchema().table(QLatin1String(expected.name));
    const auto *view = currentSchema().view(QLatin1String(expected.name));
    for (const auto &column : table ? table->columns : view->columns)
        names << column.name.toUpper();
    return names;
}

// All cases share one database built once for the suite, so the schema is built a single time
// rather than once per table.
class SchemaTables : public ::testing::TestWithParam<Expected>
{
protected:
    static void SetUpTestSuite()
    {
        // The folder comes first, since the connection's file lives in it.
        s_dir = std::make_unique<QTemporaryDir>();
        s_connection = std::make_unique<jl::admin::AdminConnection>(
            s_dir->filePath(QStringLiteral("schema.db")),
            jl::admin::AdminConnection::Mode::Create);
        // Built from the current definition, the same one definedColumns reads.
        jl::admin::createOrMigrateSchema(s_connection->database());
    }
    static void TearDownTestSuite()
    {
        // The connection is released before the folder, so the file is closed before its folder is
        // removed.
        s_connection.reset();
        s_dir.reset();
    }

    static QStringList databaseColumns(const char *name)
    {
        QStringList names;
        const auto query = s_connection->query(
            QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(name)));
        while (query->next())
            names << query->text(1).toUpper();
        return names;
    }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<jl::admin::AdminConnection> s_connection;
};

// Out-of-class definitions of the suite's static members.
std::unique_ptr<QTemporaryDir> SchemaTables::s_dir;
std::unique_ptr<jl::admin::AdminConnection> SchemaTables::s_connection;

TEST_P(SchemaTables, ExistsWithItsColumnsInItsDatabase)
{
    const Expected &expected = GetParam();
    const auto *table = currentSchema().table(QLatin1String(expected.name));
    const auto *view = currentSchema().view(QLatin1String(expected.name));
    // ASSERT ends the case when the name is neither a table nor a view, which definedColumns
    // relies on.
    ASSERT_TRUE(table || view) << expected.name;
    // Compared as std::string so a mismatch prints both database names.
    EXPECT_EQ((table ? table->database : view->database).toStdString(), expected.database);

    const QStringList defined = definedColumns(expected);
    const QStringList built = databaseColumns(expected.name);
    // Each listed column is checked twice, in the definition and in the built file, with a
    // distinct message for the file.
    for (const char *column : expected.columns) {
        const QString upper = QString::fromLatin1(column).toUpper();
        EXPECT_TRUE(defined.contains(upper)) << expected.name << "." << column;
        EXPECT_TRUE(built.contains(upper)) << expected.name << "." << column << " in the file";
    }
}

// Cases are named after their table or view.
INSTANTIATE_TEST_SUITE_P(AllTables, SchemaTables, ::testing::ValuesIn(kExpected),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SchemaDefinition, HoldsTheCodeTablesOfTheMasterConfiguration)
{
    // Each code table must be defined and have a UNIQUEKEY column; ASSERT stops at a missing table
    // before its column is looked up.
    for (const char *name : kCodeTables) {
        const auto *table = currentSchema().table(QLatin1String(name));
        ASSERT_NE(table, nullptr) << name;
        EXPECT_TRUE(table->column(QStringLiteral("UNIQUEKEY"))) << name;
    }
}

// Mistakes the builder would only report at run time, or never.
TEST(SchemaDefinition, IsConsistent)
{
    const auto &schema = currentSchema();
    // The six database names a definition may give.
    const QSet<QString> databases = {QStringLiteral("JAIL"),    QStringLiteral("CFG"),
                                     QStringLiteral("EMPMAST"), QStringLiteral("USERACCESS"),
                                     QStringLiteral("MNI"),     QStringLiteral("CAD")};
    // Tables, indexes and views share one upper-cased name set, since the engine keeps them in one
    // namespace and ignores case; an index named like any table therefore fails.
    QSet<QString> objectNames;
    for (const auto &table : schema.tables) {
        const QString name = table.name;
        EXPECT_TRUE(databases.contains(table.database)) << name.toStdString();
        EXPECT_FALSE(objectNames.contains(name.toUpper())) << name.toStdString();
        objectNames.insert(name.toUpper());
        // A table needs a primary key, and each key column must be one of its columns.
        EXPECT_FALSE(table.primaryKey.isEmpty()) << name.toStdString();
        for (const QString &key : table.primaryKey)
            EXPECT_TRUE(table.column(key)) << name.toStdString() << " key " << key.toStdString();
        // Column names must be unique within a table, ignoring case.
        QSet<QString> columnNames;
        for (const auto &column : table.columns) {
            EXPECT_FALSE(columnNames.contains(column.name.toUpper()))
                << name.toStdString() << "." << column.name.toStdString();
            columnNames.insert(column.name.toUpper());
            // Text columns need a width above zero.
            if (column.type == jl::schema::ColumnType::Text) {
                EXPECT_GT(column.width, 0)
                    << name.toStdString() << "." << column.name.toStdString();
            }
        }
        for (const auto &index : table.indexes) {
            EXPECT_FALSE(objectNames.contains(index.name.toUpper())) << index.name.toStdString();
            objectNames.insert(index.name.toUpper());
            for (const QString &column : index.columns) {
                // Entries starting with '(' are expressions rather than column names, so only
                // plain names are checked against the table.
                if (!column.startsWith(QLatin1Char('('))) {
                    EXPECT_TRUE(table.column(column))
                        << index.name.toStdString() << " on " << column.toStdString();
                }
            }
        }
    }
    // Views come last and are checked against every table and index name already collected.
    for (const auto &view : schema.views) {
        EXPECT_FALSE(objectNames.contains(view.name.toUpper())) << view.name.toStdString();
        objectNames.insert(view.name.toUpper());
    }
}

} // namespace
