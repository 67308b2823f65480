#include "schemadef_parts.h"

namespace jl::schema::def {

namespace {

// A code table of the suite's master configuration: its columns, keyed by
// UNIQUEKEY, with an index on the columns it is ordered by.
Table codeTable(const QString &name, const QString &database, std::vector<Column> columns,
                const QStringList &orderColumns)
{
    Table t{name, database, std::move(columns), {QStringLiteral("UNIQUEKEY")}, {}};
    t.columns.push_back(notNull(uniqueKey()));
    if (!orderColumns.isEmpty())
        t.indexes.push_back(index(name, QStringLiteral("Order"), orderColumns));
    return t;
}

Column description(int width = 60)
{
    return text(QStringLiteral("Description"), width);
}
Column descript(int width = 40)
{
    return text(QStringLiteral("DESCRIPT"), width);
}

} // namespace

void addCodeTables(Schema &schema)
{
    const QString cfg = QStringLiteral("CFG");
    auto add = [&schema, &cfg](const QString &name, std::vector<Column> columns,
                               const QStringList &order) {
        schema.tables.push_back(codeTable(name, cfg, std::move(columns), order));
    };
    const auto s = [](const char *text) { return QString::fromLatin1(text); };

    // Person descriptions (races and genders appear on the reports).
    add(s("CFGRACE"), {text(s("RACE"), 2), descript(), text(s("FBI_RACECODE"), 2)},
        {s("RACE")});
    add(s("CFGGEND"), {text(s("SEX"), 1), descript(30), text(s("FBI_GENDCODE"), 1)},
        {s("SEX")});
    add(s("CFGHAIR"), {text(s("CODE"), 3), descript(30), text(s("FBI_HAIRCODE"), 3)},
        {s("CODE")});
    add(s("CFGEYES"), {text(s("CODE"), 3), descript(30), text(s("FBI_EYESCODE"), 3)},
        {s("CODE")});
    add(s("CFGRACE_FBI"), {text(s("FBI_RACECODE"), 2), descript()}, {s("FBI_RACECODE")});
    add(s("CFGGEND_FBI"), {text(s("FBI_GENDCODE"), 1), descript(30)}, {s("FBI_GENDCODE")});
    add(s("CFGHAIR_FBI"), {text(s("FBI_HAIRCODE"), 3), descript(30)}, {s("FBI_HAIRCODE")});
    add(s("CFGEYES_FBI"), {text(s("FBI_EYESCODE"), 3), descript(30)}, {s("FBI_EYESCODE")});
    add(s("CFGGNXTN"), {text(s("CODE"), 5), descript(30)}, {s("CODE")});
    add(s("CFGSTATE"), {text(s("CODE"), 2), descript(30)}, {s("CODE")});
    add(s("CFGSTATES"), {text(s("State"), 2), descript(30)}, {s("State")});
    add(s("CfgCountry"), {text(s("CountryCode"), 3), description(),
                          text(s("FBICode"), 2), text(s("SCAAPCode"), 3)},
        {s("Description")});

    // Organisation and personnel.
    add(s("CFGUNIT"), {text(s("ORG_ABBREV"), 4), text(s("ORG_UNIT"), 40),
                       text(s("GEO_PRIMARY_AREA"), 10), descript()},
        {s("ORG_ABBREV"), s("ORG_UNIT"), s("GEO_PRIMARY_AREA")});
    add(s("CFG_PGEO"), {text(s("GEO_PRIMARY_AREA"), 10), descript()}, {s("GEO_PRIMARY_AREA")});
    add(s("CFGRANK"), {text(s("RANK"), 20), descript()}, {s("RANK")});
    add(s("CFGPUNIT"), {text(s("UNITPOS"), 20), descript()}, {s("UNITPOS")});
    add(s("CFGPOSIT"), {text(s("POSITION"), 40), descript()}, {s("POSITION")});
    add(s("CFGDIVISIONS"), {text(s("DIVISION"), 40), descript()}, {s("DIVISION")});
    add(s("CfgTerminateReason"), {description()}, {s("Description")});
    add(s("CFG_EMPMAST_ID_TYPE"), {text(s("IDTYPE"), 20), description()}, {s("IDTYPE")});
    add(s("CfgEmpMastHistType"), {description()}, {s("Description")});
    add(s("CfgEmpMastHistFields"), {text(s("FieldName"), 40), description()},
        {s("FieldName")});
    add(s("CfgAGNCYAPP"), {text(s("ORG_ABBREV"), 4), text(s("APPNAME"), 40)},
        {s("ORG_ABBREV"), s("APPNAME")});
    add(s("CfgServer"), {text(s("ServerKey"), 22), text(s("ServerName"), 60), description()},
        {s("ServerKey")});

    // Numbering, choices and paging.
    add(s("CfgNextNumber"), {text(s("TYPE"), 3), descript()}, {s("TYPE")});
    add(s("CfgChoices"), {text(s("GroupID"), 30), integer(s("Priority")),
                          text(s("LongDescr"), 100), text(s("ShortDescr"), 20)},
        {s("GroupID"), s("Priority"), s("LongDescr")});
    add(s("AREACODE"), {text(s("AREACODE"), 3), descript()}, {s("AREACODE")});
    add(s("PAGE_GTW"), {text(s("GATEWAY"), 40), descript(60)}, {s("GATEWAY")});
    add(s("PAGE_TXQ"), {text(s("GATEWAY"), 40), text(s("PAGER"), 40),
                        text(s("MESSAGE"), 255), dateTime(s("QUEUEDTIME"))},
        {s("QUEUEDTIME")});

    // Law enforcement codes.
    add(s("CFGINTEL"), {text(s("CODE"), 10), descript()}, {s("CODE")});
    add(s("CFGIBRS"), {text(s("CODE"), 10), descript(60)}, {s("CODE")});
    add(s("NCICCODE"), {text(s("CODE"), 10), descript(60)}, {s("DESCRIPT")});
    add(s("GANGCFG"), {text(s("NAME"), 40), descript(60)}, {s("NAME")});
    add(s("VEHCLR"), {text(s("CODE"), 3), descript(30)}, {s("DESCRIPT")});
    add(s("VEHSTYLE"), {text(s("CODE"), 2), text(s("BODYSTYLE"), 30)}, {s("BODYSTYLE")});
    add(s("CfgSolvabilityQuestions"), {text(s("Question"), 255), integer(s("Weight"))}, {});
    add(s("CfgCourtTypes"), {text(s("CourtCode"), 10), text(s("CourtName"), 60)},
        {s("CourtCode")});
    add(s("CfgCaseRoles"), {description()}, {s("Description")});
    add(s("CfgCaseActivity"), {description()}, {s("Description")});
    add(s("CfgPropertyType"), {description(), text(s("UCRCode"), 10),
                               dateTime(s("LastModified")), text(s("ModifiedBy"), 15)},
        {s("Description")});
    add(s("CfgBusinessTypeStandard"), {text(s("Code"), 10), description()},
        {s("Description")});
    add(s("CfgBusinessType"), {description(), text(s("StandardFKey"), 22)},
        {s("Description")});
}

} // namespace jl::schema::def
