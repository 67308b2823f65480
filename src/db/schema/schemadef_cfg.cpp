#include "schemadef_parts.h"

namespace jl::schema::def {

namespace {

const QString kCfg = QStringLiteral("CFG");

Table connectLib()
{
    Table t{QStringLiteral("ConnectLib"), kCfg, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("ProgramID"), 30)),
        text(QStringLiteral("ConnString"), 1000),
        text(QStringLiteral("HelpFile"), 255),
        text(QStringLiteral("LogFile"), 255),
        flag(QStringLiteral("UseInitial")),
        uniqueKey(),
    };
    t.primaryKey = {QStringLiteral("ProgramID")};
    return t;
}

Table sharedIni()
{
    const QString name = QStringLiteral("SharedINI");
    Table t{name, kCfg, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("VariableGroup"), 50),
        text(QStringLiteral("VariableId"), 50),
        text(QStringLiteral("VariableValue"), 255),
        notNull(uniqueKey(QStringLiteral("UniqueKey"))),
    };
    t.primaryKey = {QStringLiteral("UniqueKey")};
    t.indexes = {
        index(name, QStringLiteral("Variable"),
              {QStringLiteral("VariableGroup"), QStringLiteral("VariableId")}, true),
    };
    return t;
}

Table agencies()
{
    const QString name = QStringLiteral("CFGAGNCY");
    Table t{name, kCfg, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("ORG"), 60),
        text(QStringLiteral("ORG_ABBREV"), 4),
        text(QStringLiteral("ORG_COUNTY"), 30),
        text(QStringLiteral("ORG_STATE"), 30),
        text(QStringLiteral("ORG_STATEA"), 2),
        text(QStringLiteral("ORG_HEAD"), 50),
        text(QStringLiteral("ORG_TITLE"), 30),
        text(QStringLiteral("ORG_ADD"), 50),
        text(QStringLiteral("ORG_CITY"), 30),
        text(QStringLiteral("ORG_ZIP"), 10),
        text(QStringLiteral("ORG_MADD"), 50),
        text(QStringLiteral("ORG_MCITY"), 30),
        text(QStringLiteral("ORG_MSTATE"), 2),
        text(QStringLiteral("ORG_MZIP"), 10),
        text(QStringLiteral("ORG_PHONE"), 20),
        text(QStringLiteral("ORI"), 9),
        notNull(uniqueKey()),
        integer(QStringLiteral("Pop_Served")),
        flag(QStringLiteral("PRIMARY")),
        text(QStringLiteral("ServerKey"), 22),
        flag(QStringLiteral("UseNIBRS")),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {index(name, QStringLiteral("ORG_ABBREV"), {QStringLiteral("ORG_ABBREV")})};
    return t;
}

Table logos()
{
    const QString name = QStringLiteral("CFGLOGO");
    Table t{name, kCfg, {}, {}, {}};
    t.columns = {
        text(QStringLiteral("AGENCY"), 22),  // the agency's UNIQUEKEY
        blob(QStringLiteral("AgencyLogo")),  // a JPEG picture
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {index(name, QStringLiteral("AGENCY"), {QStringLiteral("AGENCY")})};
    return t;
}

// The last sequence issued per number type, agency, server and year.
Table nextNumbers()
{
    Table t{QStringLiteral("qvNextNumber"), kCfg, {}, {}, {}};
    t.columns = {
        notNull(text(QStringLiteral("NumberType"), 3)),
        notNull(text(QStringLiteral("Agency"), 4)),
        notNull(text(QStringLiteral("ServerKey"), 22)),
        notNull(integer(QStringLiteral("NumberYear"))),   // four digits
        notNull(withDefault(integer(QStringLiteral("LastNumber")), QStringLiteral("0"))),
    };
    t.primaryKey = {QStringLiteral("NumberType"), QStringLiteral("Agency"),
                    QStringLiteral("ServerKey"), QStringLiteral("NumberYear")};
    return t;
}

Table streetGeography()
{
    const QString name = QStringLiteral("CADGEO");
    Table t{name, QStringLiteral("CAD"), {}, {}, {}};
    t.columns = {
        text(QStringLiteral("STREET"), 60),
        text(QStringLiteral("LOW_ADDR"), 10),
        text(QStringLiteral("HIGH_ADDR"), 10),
        text(QStringLiteral("CITY"), 30),
        text(QStringLiteral("ZIP"), 10),
        text(QStringLiteral("GEO_PRIMARY_AREA"), 10),
        notNull(uniqueKey()),
    };
    t.primaryKey = {QStringLiteral("UNIQUEKEY")};
    t.indexes = {index(name, QStringLiteral("STREET"), {QStringLiteral("STREET")})};
    return t;
}

// One row of area names; the dispatch suite configures its own.
View geoAreaNames()
{
    View v;
    v.name = QStringLiteral("vwqv_CfgGeoAreaNames");
    v.database = QStringLiteral("CAD");
    const QStringList names = {
        QStringLiteral("GEO_PRIMARY_NAME"),  QStringLiteral("GEO_LAW_SUB1_NAME"),
        QStringLiteral("GEO_LAW_SUB2_NAME"), QStringLiteral("GEO_LAW_SUB3_NAME"),
        QStringLiteral("GEO_FIRE_SUB1_NAME"), QStringLiteral("GEO_FIRE_SUB2_NAME"),
        QStringLiteral("GEO_FIRE_SUB3_NAME"), QStringLiteral("GEO_EMS_SUB1_NAME"),
        QStringLiteral("GEO_EMS_SUB2_NAME"), QStringLiteral("GEO_EMS_SUB3_NAME"),
    };
    const QStringList values = {
        QStringLiteral("ZONE"), QStringLiteral("DIST"), QStringLiteral("GRID"),
        QStringLiteral("BEAT"), QStringLiteral("FIRE DIST"), QStringLiteral("STATION"),
        QStringLiteral("BOX"), QStringLiteral("EMS DIST"), QStringLiteral("EMS ZONE"),
        QStringLiteral("EMS GRID"),
    };
    QStringList items;
    for (qsizetype i = 0; i < names.size(); ++i) {
        items << QStringLiteral("'%1' AS %2").arg(values.at(i), names.at(i));
        v.columns.push_back(text(names.at(i), 30));
    }
    v.selectTsql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", "));
    return v;
}

} // namespace

void addConfigurationTables(Schema &schema)
{
    schema.tables.push_back(connectLib());
    schema.tables.push_back(sharedIni());
    schema.tables.push_back(agencies());
    schema.tables.push_back(logos());
    schema.tables.push_back(nextNumbers());
    schema.tables.push_back(streetGeography());
    schema.views.push_back(geoAreaNames());
}

} // namespace jl::schema::def
