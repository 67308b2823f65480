#include "demogenerator.h"

#include "bulkinsert.h"
#include "demodata.h"

#include "db/errors.h"
#include "db/serialdate.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace jl::admin::demo {

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;
constexpr double kYear = 365.25;
const char kAgency[] = "MCSO";

// Deterministic from the seed on every platform: the standard engine, with
// our own mapping to ranges (the library's distributions may differ).
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}

    quint32 next() { return quint32(m_engine()); }
    int below(int n) { return n <= 1 ? 0 : int((quint64(next()) * quint64(n)) >> 32); }
    int between(int low, int high) { return low + below(high - low + 1); }
    double unit() { return next() / 4294967296.0; }
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double p) { return unit() < p; }

    template<typename T>
    const T &pick(std::span<const T> items) { return items[size_t(below(int(items.size())))]; }

    // A 22-character unique key over the suite's alphabet, from 128 random bits.
    std::string key()
    {
        static const char alphabet[] =
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|";
        const quint32 words[4] = {next(), next(), next(), next()};
        int digits[32];
        for (int i = 0; i < 32; ++i)
            digits[i] = int((words[i / 8] >> (28 - 4 * (i % 8))) & 0xF);
        std::string out;
        out.reserve(22);
        auto put = [&out](int value) {
            out += alphabet[value / 64];
            out += alphabet[value % 64];
        };
        put(digits[0] * 16 + digits[1]);
        for (int group = 0; group < 10; ++group) {
            const int p = 2 + 3 * group;
            put(digits[p] * 256 + digits[p + 1] * 16 + digits[p + 2]);
        }
        return out;
    }

private:
    std::mt19937 m_engine;
};

double toSeconds(double serial)
{
    return std::round(serial * 86400.0) / 86400.0;
}

int yearOf(double serial)
{
    return QDate(1900, 1, 1).addDays(qint64(std::floor(serial))).year();
}

// Record numbers: agency, two-digit year, type and a six-digit sequence,
// issued per type and year in the order asked.
class Numbering
{
public:
    std::string issue(const char *type, int year)
    {
        int &last = m_last[{type, year}];
        ++last;
        if (last > 999999) {
            throw EQvError(QStringLiteral("Too many %1 numbers for the year %2; ask for fewer.")
                               .arg(QLatin1String(type)).arg(year));
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%02d%s%06d", kAgency, year % 100, type, last);
        return buffer;
    }
    const std::map<std::pair<std::string, int>, int> &issued() const { return m_last; }

private:
    std::map<std::pair<std::string, int>, int> m_last;
};

struct Cell
{
    std::string key;
    std::string number;
    int dorm;
};

struct Person
{
    std::string number;   // master name index number
    std::string last, first, middle, title, race;
    char sex = 'M';
    double dob = 0;
    double firstBooked = 0;
};

struct Booking
{
    std::string number;
    std::string key;
    int person = 0;
    int dorm = -1;        // -1: no cell yet
    int cell = -1;
    double booked = 0;
    double released = 0;  // 0: still booked
    bool current = true;
    bool juvenile = false;
    bool weekender = false;
};

struct Officer
{
    const OfficerDef *def;
    std::string perno, name, userName, key;
    double hired = 0;
};

struct Watch
{
    std::string key;
    int booking = 0;
    int type = 0;
    double start = 0;
    double end = 0;
    bool complete = false;
    bool suspend = false;
    std::string officer;
};

enum class EntryKind : unsigned char { Activity, Supervisor, Watch };

struct Entry
{
    double at = 0;          // EntryDateTime
    double occurred = 0;    // OccurrenceDateTime
    int dorm = 0;
    int officer = 0;
    int code = 0;
    int watch = -1;
    int condition = -1;
    int runningCount = 0;
    std::array<int, 2> links{-1, -1};
    unsigned char linkCount = 0;
    EntryKind kind = EntryKind::Activity;
    bool priority = false;
};

struct Weighted
{
    const char *code;
    double weight;
};

const Weighted kActivityCodes[] = {
    {"SECCHECK", 30}, {"HEADCOUNT", 10}, {"MEAL", 10}, {"RECEIVED", 6}, {"RELEASED", 6},
    {"TRANSFER", 2}, {"MEDCALL", 6}, {"INCIDENT", 3}, {"SHAKEDOWN", 4}, {"RECREATION", 6},
    {"VISIT", 5}, {"COURT", 5}, {"CONSULATE", 0.3}, {"MAINT", 2},
};

const Weighted kSupervisorCodes[] = {
    {"SUPVISIT", 40}, {"SHIFTBRIEF", 25}, {"INCIDENT", 10}, {"HEADCOUNT", 10},
    {"SECCHECK", 10}, {"MAINT", 5},
};

// Bands of hours before the clock, one per step of the log views' time windows.
const std::array<std::pair<double, double>, 6> kBands = {{
    {0.25, 11}, {13, 23}, {25, 47}, {49, 167}, {169, 335}, {337, -1},
}};

} // namespace

class DemoGenerator::Impl
{
public:
    Impl(sqlite3 *db, quint32 seed, const QDateTime &now, const DemoSize &size,
         const QString &serverKey)
        : m_db(db)
        , m_random(seed)
        , m_now(toSeconds(serialdate::fromDateTime(now)))
        , m_size(size)
        , m_serverKey(serverKey.toStdString())
    {
        m_spanDays = std::clamp(size.entries / 300.0, 21.0, 3650.0);
    }

    void generate()
    {
        makeAgency();
        makeSettings();
        makeHousing();
        makeCodes();
        makeOfficers();
        makePeople();
        makeWatches();
        makeEntries();
        makeNumbering();
    }

private:
    // Configuration --------------------------------------------------------

    void makeAgency()
    {
        m_agencyKey = m_random.key();
        BulkInsert agency(m_db, "CFGAGNCY",
                          {"ORG", "ORG_ABBREV", "ORG_COUNTY", "ORG_STATE", "ORG_STATEA",
                           "ORG_HEAD", "ORG_TITLE", "ORG_ADD", "ORG_CITY", "ORG_ZIP", "ORG_MADD",
                           "ORG_MCITY", "ORG_MSTATE", "ORG_MZIP", "ORG_PHONE", "ORI", "UNIQUEKEY",
                           "Pop_Served", "PRIMARY", "ServerKey", "UseNIBRS"});
        agency.text("MARLOW COUNTY SHERIFF'S OFFICE").text(kAgency).text("MARLOW").text("OHIO")
            .text("OH").text("GRANT HOLLOWAY").text("SHERIFF").text("400 COURTHOUSE SQUARE")
            .text("MARLOW").text("45399").text("P.O. BOX 400").text("MARLOW").text("OH")
            .text("45399").text("(937) 555-0100").text("OH0990000").text(m_agencyKey)
            .integer(184250).integer(1).text(m_serverKey).integer(1).row();

        const auto logo = agencyLogoJpeg();
        BulkInsert logos(m_db, "CFGLOGO", {"AGENCY", "AgencyLogo", "UNIQUEKEY"});
        logos.text(m_agencyKey).blob(logo.data(), int(logo.size())).text(m_random.key()).row();
    }

    void makeSettings()
    {
        BulkInsert insert(m_db, "SharedINI",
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
            insert.text(row[0]).text(row[1]).text(row[2]).text(m_random.key()).row();
    }

    void makeHousing()
    {
        BulkInsert facility(m_db, "CFGFACI",
                            {"FACILITYID", "FACILITYDESC", "UNIQUEKEY", "ALLOWDAILY",
                             "ALLOWWEEKLY", "WEEKSTART", "ReserveHours", "PERVISITOR"});
        for (const FacilityDef &f : facilities()) {
            facility.text(f.id).text(f.description).text(m_random.key()).integer(1).integer(3)
                .integer(1).integer(24).integer(1).row();
        }
        BulkInsert dorm(m_db, "CFGDORMS", {"DORMCODE", "FACILITYID", "DORMDESC", "UNIQUEKEY"});
        BulkInsert cell(m_db, "CFGCELL",
                        {"CELLKEY", "FACILITYID", "DORMCODE", "CellNo", "CAPACITY", "UNIQUEKEY"});
        const auto dormDefs = dorms();
        m_dormCells.resize(dormDefs.size());
        for (size_t d = 0; d < dormDefs.size(); ++d) {
            const DormDef &def = dormDefs[d];
            const char *facilityId = facilities()[size_t(def.facility)].id;
            dorm.text(def.code).text(facilityId).text(def.description).text(m_random.key())
                .row();
            for (int c = 1; c <= def.cells; ++c) {
                char number[16];
                std::snprintf(number, sizeof number, "%s-%d%02d", def.cellPrefix,
                              1 + (c - 1) / 10, 1 + (c - 1) % 10);
                Cell made{m_random.key(), number, int(d)};
                cell.text(made.key).text(facilityId).text(def.code).text(made.number)
                    .integer(def.cellCapacity).text(made.key).row();
                m_dormCells[d].push_back(int(m_cells.size()));
                m_cells.push_back(std::move(made));
            }
        }
    }

    void makeCodes()
    {
        BulkInsert log(m_db, "CFGLOG",
                       {"LOGCODE", "CODEDESC", "COLOR", "UNIQUEKEY",
                        "ConsulateNotificationLogCode", "LogTypeUse",
                        "AutomaticCountAdjustmentType"});
        for (const LogCodeDef &c : logCodes()) {
            log.text(c.code).text(c.description).text(c.color).text(m_random.key())
                .integer(c.consulate ? 1 : 0).text(c.logTypeUse).integer(c.countAdjustment)
                .row();
        }
        BulkInsert watchType(m_db, "CfgWatchType", {"UniqueKey", "Description", "TimeInterval"});
        for (const WatchTypeDef &w : watchTypes()) {
            m_watchTypeKeys.push_back(m_random.key());
            watchType.text(m_watchTypeKeys.back()).text(w.description).integer(w.minutes).row();
        }
        BulkInsert condition(m_db, "CfgConditionAttitude", {"Description", "UniqueKey"});
        for (const char *text : conditionAttitudes()) {
            m_conditionKeys.push_back(m_random.key());
            condition.text(text).text(m_conditionKeys.back()).row();
        }

        BulkInsert race(m_db, "CFGRACE", {"RACE", "DESCRIPT", "FBI_RACECODE", "UNIQUEKEY"});
        BulkInsert raceFbi(m_db, "CFGRACE_FBI", {"FBI_RACECODE", "DESCRIPT", "UNIQUEKEY"});
        for (const CodeDef &r : races()) {
            race.text(r.code).text(r.description).text(r.code).text(m_random.key()).row();
            raceFbi.text(r.code).text(r.description).text(m_random.key()).row();
        }
        BulkInsert gender(m_db, "CFGGEND", {"SEX", "DESCRIPT", "FBI_GENDCODE", "UNIQUEKEY"});
        BulkInsert genderFbi(m_db, "CFGGEND_FBI", {"FBI_GENDCODE", "DESCRIPT", "UNIQUEKEY"});
        for (const CodeDef &g : genders()) {
            gender.text(g.code).text(g.description).text(g.code).text(m_random.key()).row();
            genderFbi.text(g.code).text(g.description).text(m_random.key()).row();
        }
        BulkInsert numberTypes(m_db, "CfgNextNumber", {"TYPE", "DESCRIPT", "UNIQUEKEY"});
        for (const auto &[type, text] : {std::pair{"JBN", "JAIL BOOKING"},
                                         std::pair{"JLG", "JAIL LOG ENTRY"},
                                         std::pair{"MNI", "MASTER NAME INDEX"},
                                         std::pair{"PER", "PERSONNEL"}}) {
            numberTypes.text(type).text(text).text(m_random.key()).row();
        }
        BulkInsert areaCode(m_db, "AREACODE", {"AREACODE", "DESCRIPT", "UNIQUEKEY"});
        areaCode.text("937").text("MARLOW COUNTY").text(m_random.key()).row();
        m_divisionKey = m_random.key();
        BulkInsert division(m_db, "CFGDIVISIONS", {"DIVISION", "DESCRIPT", "UNIQUEKEY"});
        division.text("DETENTION").text("JAIL OPERATIONS DIVISION").text(m_divisionKey).row();
        BulkInsert rank(m_db, "CFGRANK", {"RANK", "DESCRIPT", "UNIQUEKEY"});
        for (const char *r : {"ADMINISTRATOR", "CLERK", "DEPUTY", "DETENTION OFFICER",
                              "LIEUTENANT", "SERGEANT"}) {
            rank.text(r).text(r).text(m_random.key()).row();
        }
    }

    void makeOfficers()
    {
        for (const OfficerDef &def : officers()) {
            Officer o;
            o.def = &def;
            o.hired = toSeconds(m_now - m_random.uniform(1, 20) * kYear);
            m_officers.push_back(o);
        }
        // Personnel numbers in order of hiring.
        std::vector<size_t> order(m_officers.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return m_officers[a].hired < m_officers[b].hired;
        });
        for (size_t i : order)
            m_officers[i].perno = m_numbers.issue("PER", yearOf(m_officers[i].hired));

        BulkInsert employee(m_db, "EMPMAST",
                            {"NAME", "PERNO", "CALLNO", "HIDE", "LNAME", "FNAME", "MNAME",
                             "TITLE", "EMPID", "BADGE_NUMBER", "RANK", "UNIT", "AGENCY",
                             "PrimaryAgency", "DIVISION", "OFFICE_NO", "EMAIL", "APPOINTD",
                             "HIRED", "UNIQUEKEY"});
        BulkInsert user(m_db, "Users",
                        {"UserName", "PerNo", "WindowsUserName", "UseWindowsAuthentication",
                         "PwdChangeNow", "UNIQUEKEY"});
        BulkInsert access(m_db, "AccessV4",
                          {"SUITE", "MODULE", "SECTION", "LEVEL", "PERNO", "UNIQUEKEY"});
        int call = 101;
        for (size_t index = 0; index < m_officers.size(); ++index) {
            Officer &o = m_officers[index];
            const OfficerDef &d = *o.def;
            o.name = std::string(d.lastName) + ", " + d.firstName
                     + (*d.middleName ? std::string(" ") + d.middleName : std::string());
            o.userName = d.role == Role::Administrator
                             ? std::string("ADMIN")
                             : std::string(1, d.firstName[0]) + d.lastName;
            o.key = m_random.key();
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
                    .text(kAgency).text(m_divisionKey).text(phone)
                    .text(lowerUser + "@marlowsheriff.example").real(o.hired)
                    .real(o.hired).text(o.key).row();
            }
            user.text(o.userName).text(linked ? o.perno : std::string("NOLINK"))
                .text(lowerUser).integer(0).integer(0).text(m_random.key()).row();
            for (const auto &[suite, module, section, level] : rightsOf(d))
                access.text(suite).text(module).text(section).text(level)
                    .text(linked ? o.perno : std::string("NOLINK")).text(m_random.key()).row();
            if (d.role == Role::Officer || d.role == Role::Trainee)
                (d.nightShift ? m_nightOfficers : m_dayOfficers).push_back(int(index));
            else if (d.role == Role::Supervisor)
                (d.nightShift ? m_nightSupervisors : m_daySupervisors).push_back(int(index));
        }
        makeAccessCatalogue();
    }

    static const char *rankTitle(const char *rank)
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

    static std::vector<Right> rightsOf(const OfficerDef &d)
    {
        const char *full = "FA";
        const char *limited = "LA";
        const char *none = "XX";
        auto jail = [](const char *section, const char *level) {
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
            rights = {jail("RUN", full), jail("AddLogRecords", full),
                      jail("EditLogRecords", full), jail("EditExpiredLogs", full),
                      jail("AccessSupervisorLog", full)};
            break;
        case Role::Officer:
        case Role::NotLinked:
            rights = {jail("RUN", full), jail("AddLogRecords", full),
                      jail("EditLogRecords", limited), jail("EditExpiredLogs", none),
                      jail("AccessSupervisorLog", none)};
            break;
        case Role::Trainee:
            rights = {jail("RUN", limited), jail("AddLogRecords", full),
                      jail("EditLogRecords", limited), jail("EditExpiredLogs", none),
                      jail("AccessSupervisorLog", none)};
            break;
        case Role::NoAccess:
            return {jail("RUN", none)};
        }
        for (const Right &r : juvenile(d.juvenileRight ? full : none))
            rights.push_back(r);
        return rights;
    }

    void makeAccessCatalogue()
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
        BulkInsert insert(m_db, "UAMODULES",
                          {"SUITE", "MODULE", "SECTION", "LEVEL", "MODULEDESC", "SECTIONDESC",
                           "LEVELDESC", "AVAILABLE", "UNIQUEKEY"});
        for (const Section &s : sections) {
            for (const auto &level : levels) {
                insert.text(s.suite).text(s.module).text(s.section).text(level[0])
                    .text(s.moduleText).text(s.sectionText).text(level[1]).integer(1)
                    .text(m_random.key()).row();
            }
        }
    }

    // Inmates --------------------------------------------------------------

    int newPerson(double bookedAt, bool female, bool juvenile)
    {
        Person p;
        p.sex = female ? 'F' : 'M';
        p.last = m_random.pick(lastNames());
        const auto firsts = female ? femaleFirstNames() : maleFirstNames();
        p.first = m_random.pick(firsts);
        const double middleKind = m_random.unit();
        if (middleKind < 0.6)
            p.middle = m_random.pick(firsts);
        else if (middleKind < 0.85)
            p.middle = std::string(1, char('A' + m_random.below(26)));
        if (!female && m_random.chance(0.05)) {
            static const char *const titles[] = {"JR", "JR", "JR", "SR", "II", "III"};
            p.title = titles[m_random.below(6)];
        }
        static const char *const raceCodes[] = {"W", "W", "W", "W", "B", "B", "B", "H", "H",
                                                "A", "I", "U"};
        p.race = raceCodes[m_random.below(12)];
        const double age = juvenile ? m_random.uniform(14, 17.9)
                                    : 18 + 47 * std::pow(m_random.unit(), 1.8);
        p.dob = std::floor(bookedAt - age * kYear);
        p.firstBooked = bookedAt;
        m_people.push_back(std::move(p));
        return int(m_people.size()) - 1;
    }

    int housingFor(const Booking &b, bool female, bool recent)
    {
        auto dormIndex = [](const char *code) {
            const auto defs = dorms();
            for (size_t i = 0; i < defs.size(); ++i) {
                if (std::strcmp(defs[i].code, code) == 0)
                    return int(i);
            }
            return 0;
        };
        if (b.juvenile)
            return dormIndex("JUV");
        if (b.weekender)
            return dormIndex("WRK");
        if (female)
            return m_random.chance(0.9) ? dormIndex("C-POD") : dormIndex("MED");
        if (recent && m_random.chance(0.5))
            return dormIndex("INTAKE");
        static const char *const men[] = {"A-POD", "A-POD", "B-POD", "B-POD", "D-POD",
                                          "D-POD", "E-POD", "MED"};
        return dormIndex(men[m_random.below(8)]);
    }

    void placeBooking(Booking &b, bool female, bool recent)
    {
        if (b.current && !b.juvenile && m_random.chance(0.01))
            return;  // not yet assigned a cell
        b.dorm = housingFor(b, female, recent);
        const auto &cells = m_dormCells[size_t(b.dorm)];
        b.cell = cells[size_t(m_random.below(int(cells.size())))];
    }

    void makePeople()
    {
        const int current = std::max(1, m_size.inmates);
        const int past = std::max(20, current / 3);
        m_bookings.reserve(size_t(current + past));

        for (int i = 0; i < current; ++i) {
            Booking b;
            const double daysAgo = std::pow(m_random.unit(), 3) * 540 + m_random.uniform(0.02, 1);
            b.booked = toSeconds(m_now - daysAgo);
            const bool female = m_random.chance(0.15);
            b.juvenile = !female && m_random.chance(0.04);
            b.weekender = !b.juvenile && !female && m_random.chance(0.03);
            b.person = newPerson(b.booked, female, b.juvenile);
            placeBooking(b, female, daysAgo < 1.5);
            m_bookings.push_back(std::move(b));
        }
        for (int i = 0; i < past; ++i) {
            Booking b;
            b.current = false;
            const bool repeat = m_random.chance(0.25);
            if (repeat) {
                const Booking &later = m_bookings[size_t(m_random.below(current))];
                b.person = later.person;
                b.booked = toSeconds(later.booked - m_random.uniform(30, 700));
                b.released = toSeconds(b.booked + m_random.uniform(0.2, 25));
            } else {
                b.booked = toSeconds(m_now - m_random.uniform(2, m_spanDays + 30));
                b.released = toSeconds(std::min(b.booked + m_random.uniform(0.2, 90),
                                                m_now - 0.5));
            }
            const bool female = repeat ? m_people[size_t(b.person)].sex == 'F'
                                       : m_random.chance(0.15);
            if (!repeat) {
                b.juvenile = !female && m_random.chance(0.04);
                b.person = newPerson(b.booked, female, b.juvenile);
            } else {
                Person &p = m_people[size_t(b.person)];
                p.firstBooked = std::min(p.firstBooked, b.booked);
                b.juvenile = (b.booked - p.dob) < 18 * kYear;
            }
            placeBooking(b, female, false);
            m_bookings.push_back(std::move(b));
        }

        numberPeopleAndBookings();
        insertBookings();
        insertAliases();
        indexBookingsByDorm();
    }

    void numberPeopleAndBookings()
    {
        std::vector<size_t> people(m_people.size());
        for (size_t i = 0; i < people.size(); ++i)
            people[i] = i;
        std::stable_sort(people.begin(), people.end(), [this](size_t a, size_t b) {
            return m_people[a].firstBooked < m_people[b].firstBooked;
        });
        for (size_t i : people)
            m_people[i].number = m_numbers.issue("MNI", yearOf(m_people[i].firstBooked));

        m_bookingOrder.resize(m_bookings.size());
        for (size_t i = 0; i < m_bookingOrder.size(); ++i)
            m_bookingOrder[i] = i;
        std::stable_sort(m_bookingOrder.begin(), m_bookingOrder.end(),
                         [this](size_t a, size_t b) {
                             return m_bookings[a].booked < m_bookings[b].booked;
                         });
        for (size_t i : m_bookingOrder) {
            m_bookings[i].number = m_numbers.issue("JBN", yearOf(m_bookings[i].booked));
            m_bookings[i].key = m_random.key();
        }
    }

    void insertBookings()
    {
        const std::vector<std::string> columns = {
            "BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "DOB", "SEX", "RACE",
            "JUVENILE", "FACICODE", "FACILITY", "CELLKEY", "CellNo", "WEEKENER", "NAMERELEAS",
            "BOOKDATE", "RELEASEDATE", "UNIQUEKEY"};
        BulkInsert current(m_db, "JAILBOOK", columns);
        BulkInsert past(m_db, "JBHISTO", columns);
        for (size_t i : m_bookingOrder) {
            const Booking &b = m_bookings[i];
            const Person &p = m_people[size_t(b.person)];
            const FacilityDef &facility =
                facilities()[b.dorm < 0 ? 0 : size_t(dorms()[size_t(b.dorm)].facility)];
            BulkInsert &insert = b.current ? current : past;
            insert.text(b.number).text(p.number).text(p.last).text(p.first)
                .textOrNull(p.middle).textOrNull(p.title).real(p.dob)
                .text(std::string(1, p.sex)).text(p.race).integer(b.juvenile ? 1 : 0)
                .text(facility.id).text(facility.description);
            if (b.cell >= 0)
                insert.text(m_cells[size_t(b.cell)].key).text(m_cells[size_t(b.cell)].number);
            else
                insert.null().null();
            insert.integer(b.weekender ? 1 : 0).integer(b.current ? 0 : 1).real(b.booked);
            if (b.current)
                insert.null();
            else
                insert.real(b.released);
            insert.text(b.key).row();
        }
    }

    void insertAliases()
    {
        BulkInsert alias(m_db, "MNI_AKA", {"TVRAId", "LName", "FName", "MName", "DOB",
                                           "UNIQUEKEY"});
        BulkInsert street(m_db, "MNI_SNAM", {"TVRAId", "STREETNAME", "UNIQUEKEY"});
        for (const Person &p : m_people) {
            if (m_random.chance(0.3)) {
                const int count = m_random.chance(0.7) ? 1 : 2;
                for (int i = 0; i < count; ++i) {
                    std::string last = p.last;
                    std::string first = p.first;
                    const double kind = m_random.unit();
                    if (kind < 0.4) {
                        first = m_random.pick(p.sex == 'F' ? femaleFirstNames()
                                                           : maleFirstNames());
                    } else if (kind < 0.7) {
                        last = m_random.pick(lastNames());
                    } else if (last.size() > 3) {
                        const size_t at = 1 + size_t(m_random.below(int(last.size()) - 2));
                        std::swap(last[at], last[at + 1]);  // a misspelt record
                    }
                    alias.text(p.number).text(last).text(first).textOrNull(p.middle)
                        .real(m_random.chance(0.8) ? p.dob : p.dob + m_random.between(-400, 400))
                        .text(m_random.key()).row();
                }
            }
            if (m_random.chance(0.2))
                street.text(p.number).text(m_random.pick(streetNames())).text(m_random.key())
                    .row();
        }
    }

    void indexBookingsByDorm()
    {
        m_currentByDorm.assign(dorms().size(), {});
        m_pastByDorm.assign(dorms().size(), {});
        m_headCount.assign(dorms().size(), 0);
        for (size_t i : m_bookingOrder) {  // by booking date
            const Booking &b = m_bookings[i];
            if (b.dorm < 0)
                continue;
            if (b.current) {
                m_currentByDorm[size_t(b.dorm)].push_back(int(i));
                if (!b.weekender)
                    ++m_headCount[size_t(b.dorm)];
            } else {
                m_pastByDorm[size_t(b.dorm)].push_back(int(i));
            }
        }
    }

    // An inmate housed in the dorm at that moment, or -1.
    int inmateAt(int dorm, double when)
    {
        const auto &current = m_currentByDorm[size_t(dorm)];
        const auto &past = m_pastByDorm[size_t(dorm)];
        // Current bookings are sorted by booking date: those booked by then.
        const auto booked = std::upper_bound(current.begin(), current.end(), when,
                                             [this](double t, int b) {
                                                 return t < m_bookings[size_t(b)].booked;
                                             });
        const int available = int(booked - current.begin());
        if (available > 0 && (m_random.chance(0.85) || past.empty()))
            return current[size_t(m_random.below(available))];
        // Released inmates: stays are at most 90 days long.
        const auto from = std::lower_bound(past.begin(), past.end(), when - 91,
                                           [this](int b, double t) {
                                               return m_bookings[size_t(b)].booked < t;
                                           });
        const auto to = std::upper_bound(past.begin(), past.end(), when,
                                         [this](double t, int b) {
                                             return t < m_bookings[size_t(b)].booked;
                                         });
        const int span = int(to - from);
        for (int attempt = 0; span > 0 && attempt < 6; ++attempt) {
            const int b = *(from + m_random.below(span));
            if (m_bookings[size_t(b)].released >= when)
                return b;
        }
        return available > 0 ? current[size_t(m_random.below(available))] : -1;
    }

    // Watches --------------------------------------------------------------

    void makeWatches()
    {
        if (m_size.watches <= 0)
            return;
        std::vector<int> eligible;
        for (size_t i = 0; i < m_bookings.size(); ++i) {
            const Booking &b = m_bookings[i];
            if (b.current && b.cell >= 0 && !b.weekender)
                eligible.push_back(int(i));
        }
        for (size_t i = eligible.size(); i > 1; --i)  // shuffle
            std::swap(eligible[i - 1], eligible[size_t(m_random.below(int(i)))]);
        if (eligible.empty())
            return;
        std::vector<int> pastEligible;
        for (size_t i = 0; i < m_bookings.size(); ++i) {
            if (!m_bookings[i].current && m_bookings[i].cell >= 0)
                pastEligible.push_back(int(i));
        }

        const int open = m_size.watches;
        const int completed = std::max(1, open / 4);
        const int suspended = std::max(1, open / 10);
        size_t next = 0;
        auto nextBooking = [&] { return eligible[next++ % eligible.size()]; };
        for (int i = 0; i < open + completed + suspended; ++i) {
            Watch w;
            w.key = m_random.key();
            w.type = m_random.below(int(watchTypes().size()));
            w.complete = i >= open && i < open + completed;
            w.suspend = i >= open + completed;
            w.booking = (w.complete && !pastEligible.empty() && m_random.chance(0.5))
                            ? pastEligible[size_t(m_random.below(int(pastEligible.size())))]
                            : nextBooking();
            m_watches.push_back(std::move(w));
        }
    }

    // The checks of one watch, newest first, and its start and end.
    void scheduleWatch(Watch &w, int index, int checks, std::vector<Entry> &out)
    {
        const double interval = watchTypes()[size_t(w.type)].minutes * kMinute;
        const Booking &b = m_bookings[size_t(w.booking)];
        double last;
        if (w.complete) {
            const double latest = b.current ? m_now - 1 : std::min(b.released, m_now - 1);
            const double earliest = std::max(b.booked, latest - m_spanDays);
            last = std::min(m_random.uniform(earliest + checks * interval,
                                             std::max(earliest + checks * interval, latest)),
                            m_now - 2 * kHour);
        } else if (w.suspend) {
            last = m_now - m_random.uniform(2, 30) * kHour;
        } else if (checks == 0) {
            last = m_now;
        } else {
            const double state = m_random.unit();
            double lag;
            if (state < 0.25)       // overdue
                lag = interval + m_random.uniform(1, 40) * kMinute;
            else if (state < 0.4)   // due now or within a minute or two
                lag = interval - m_random.uniform(0, 1.5) * kMinute;
            else
                lag = m_random.uniform(1, std::max(2.0, interval / kMinute - 3)) * kMinute;
            last = m_now - lag;
        }
        double first = last;
        for (int c = 0; c < checks; ++c) {
            const double occurred = toSeconds(last - c * interval
                                              - m_random.uniform(0, 2) * kMinute);
            Entry e;
            e.kind = EntryKind::Watch;
            e.watch = index;
            e.occurred = occurred;
            e.at = toSeconds(std::min(occurred + m_random.uniform(0.2, 3) * kMinute,
                                      m_now - 10.0 / 86400.0));
            e.dorm = b.dorm;
            e.officer = officerAt(e.at, false);
            e.code = codeIndex(m_random.chance(0.05) ? "WATCHCONC" : "WATCHCHK");
            e.condition = std::strcmp(logCodes()[size_t(e.code)].code, "WATCHCONC") == 0
                              ? 3 + m_random.below(5)
                              : m_random.below(3);
            out.push_back(e);
            first = occurred;
        }
        w.start = toSeconds(first - m_random.uniform(1, 10) * kMinute);
        if (w.complete)
            w.end = toSeconds(std::min(last + m_random.uniform(5, 60) * kMinute, m_now - kHour));
        w.officer = m_officers[size_t(officerAt(w.start, true))].perno;
    }

    // Entries --------------------------------------------------------------

    int codeIndex(const char *code) const
    {
        const auto codes = logCodes();
        for (size_t i = 0; i < codes.size(); ++i) {
            if (std::strcmp(codes[i].code, code) == 0)
                return int(i);
        }
        return 0;
    }

    int weightedCode(std::span<const Weighted> table)
    {
        double total = 0;
        for (const Weighted &w : table)
            total += w.weight;
        double r = m_random.uniform(0, total);
        for (const Weighted &w : table) {
            if ((r -= w.weight) < 0)
                return codeIndex(w.code);
        }
        return codeIndex(table.back().code);
    }

    int officerAt(double when, bool supervisor)
    {
        const double hour = (when - std::floor(when)) * 24;
        const bool night = hour < 6 || hour >= 18;
        const auto &pool = supervisor ? (night ? m_nightSupervisors : m_daySupervisors)
                                      : (night ? m_nightOfficers : m_dayOfficers);
        return pool[size_t(m_random.below(int(pool.size())))];
    }

    int randomDorm(int facility)
    {
        for (;;) {
            const int d = m_random.below(int(dorms().size()));
            if (facility < 0 || dorms()[size_t(d)].facility == facility)
                return d;
        }
    }

    Entry logEntry(EntryKind kind, double at, int facility, int dorm = -1)
    {
        Entry e;
        e.kind = kind;
        e.at = toSeconds(at);
        e.occurred = toSeconds(at - m_random.uniform(0, 60) * kMinute);
        const bool supervisor = kind == EntryKind::Supervisor;
        e.dorm = dorm >= 0 ? dorm : randomDorm(facility);
        e.code = weightedCode(supervisor ? std::span<const Weighted>(kSupervisorCodes)
                                         : std::span<const Weighted>(kActivityCodes));
        e.officer = officerAt(e.at, supervisor || m_random.chance(0.05));
        const std::string code = logCodes()[size_t(e.code)].code;
        const bool serious = code == "INCIDENT" || code == "MEDCALL";
        e.priority = m_random.chance(serious ? 0.4 : 0.03);

        int links = 0;
        if (code == "RECEIVED" || code == "RELEASED" || code == "TRANSFER")
            links = m_random.chance(0.8) ? 1 : 2;
        else if (code == "INCIDENT")
            links = m_random.chance(0.5) ? 1 : 2;
        else if (code == "MEDCALL" || code == "VISIT" || code == "COURT" || code == "CONSULATE")
            links = 1;
        else if (code == "SHAKEDOWN")
            links = m_random.chance(0.5) ? 1 : 0;
        else if (m_random.chance(supervisor ? 0.1 : 0.05))
            links = 1;
        for (int i = 0; i < links; ++i) {
            const int b = inmateAt(e.dorm, e.at);
            if (b < 0 || (i == 1 && b == e.links[0]))
                continue;
            e.links[e.linkCount++] = b;
        }
        return e;
    }

    void makeEntries()
    {
        const int total = std::max(0, m_size.entries);
        int watchShare = m_watches.empty() ? 0 : int(std::lround(total * 0.3));
        const int supervisorShare = int(std::lround(total * 0.1));
        std::vector<Entry> entries;
        entries.reserve(size_t(total) + 64);

        // Watches: closed ones get a few checks, open ones share the rest.
        const int openCount = std::min(m_size.watches, int(m_watches.size()));
        int closedChecks = 0;
        std::vector<int> checks(m_watches.size(), 0);
        for (size_t i = size_t(openCount); i < m_watches.size(); ++i) {
            checks[i] = std::min(m_random.between(3, 8), std::max(0, watchShare - closedChecks));
            closedChecks += checks[i];
        }
        // With a few watches, one was placed moments ago and has no check yet.
        const int firstChecked = openCount >= 4 ? 1 : 0;
        const int checkedCount = openCount - firstChecked;
        const int openBudget = std::max(0, watchShare - closedChecks);
        int used = closedChecks;
        for (int i = firstChecked; i < openCount; ++i) {
            const int n = i - firstChecked;
            const int share = openBudget / checkedCount + (n < openBudget % checkedCount ? 1 : 0);
            const int cap = 2 * 1440 / watchTypes()[size_t(m_watches[size_t(i)].type)].minutes;
            checks[size_t(i)] = std::min(share, cap);
            used += checks[size_t(i)];
        }
        watchShare = used;
        for (size_t i = 0; i < m_watches.size(); ++i)
            scheduleWatch(m_watches[i], int(i), checks[i], entries);
        insertWatches();

        // Every step of the views' time windows gets entries of every dorm.
        int activityLeft = std::max(0, total - watchShare - supervisorShare);
        int supervisorLeft = supervisorShare;
        for (const auto &[from, to] : kBands) {
            const double end = to < 0 ? m_spanDays * 24 : to;
            for (size_t d = 0; d < dorms().size() && activityLeft > 0; ++d, --activityLeft) {
                entries.push_back(logEntry(EntryKind::Activity,
                                           m_now - m_random.uniform(from, end) * kHour, -1,
                                           int(d)));
            }
            for (int f = 0; f < int(facilities().size()) && supervisorLeft > 0;
                 ++f, --supervisorLeft) {
                entries.push_back(logEntry(EntryKind::Supervisor,
                                           m_now - m_random.uniform(from, end) * kHour, f));
            }
        }
        for (; activityLeft > 0; --activityLeft) {
            entries.push_back(logEntry(EntryKind::Activity,
                                       m_now - m_random.uniform(1.0 / 1440, m_spanDays), -1));
        }
        for (; supervisorLeft > 0; --supervisorLeft) {
            entries.push_back(logEntry(EntryKind::Supervisor,
                                       m_now - m_random.uniform(1.0 / 1440, m_spanDays),
                                       m_random.below(int(facilities().size()))));
        }

        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.at < b.at; });
        countHeads(entries);
        insertEntries(entries);
    }

    // Running head counts, walked back from today's count of each dorm so
    // that the counts agree with the codes' adjustments.
    void countHeads(std::vector<Entry> &entries)
    {
        std::vector<int> count = m_headCount;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            int &c = count[size_t(it->dorm)];
            it->runningCount = c;
            const int adjustment = logCodes()[size_t(it->code)].countAdjustment;
            if (adjustment == 1)
                c = std::max(0, c - it->linkCount);
            else if (adjustment == 2)
                c += it->linkCount;
        }
    }

    std::string inmateName(int booking) const
    {
        const Person &p = m_people[size_t(m_bookings[size_t(booking)].person)];
        return p.last + ", " + p.first;
    }

    std::string narrative(const Entry &e)
    {
        const LogCodeDef &code = logCodes()[size_t(e.code)];
        const DormDef &dorm = dorms()[size_t(e.dorm)];
        const int inmate = e.kind == EntryKind::Watch ? m_watches[size_t(e.watch)].booking
                                                      : e.links[0];
        std::vector<const char *> usable;
        for (const char *text : narratives(code.code)) {
            if (inmate >= 0 || !std::strstr(text, "%I"))
                usable.push_back(text);
        }
        const char *pattern = usable.empty() ? "Routine entry for %D."
                                             : usable[size_t(m_random.below(int(usable.size())))];
        std::string cell;
        if (inmate >= 0 && m_bookings[size_t(inmate)].cell >= 0)
            cell = m_cells[size_t(m_bookings[size_t(inmate)].cell)].number;
        else
            cell = m_cells[size_t(m_dormCells[size_t(e.dorm)][0])].number;

        std::string out;
        out.reserve(160);
        for (const char *p = pattern; *p; ++p) {
            if (*p != '%' || !p[1]) {
                out += *p;
                continue;
            }
            switch (*++p) {
            case 'I': out += inmateName(inmate); break;
            case 'C': out += cell; break;
            case 'D': out += dorm.code; break;
            case 'N': out += std::to_string(e.runningCount); break;
            case 'M':
                out += std::to_string(watchTypes()[size_t(m_watches[size_t(e.watch)].type)]
                                          .minutes);
                break;
            case 'A': out += m_random.pick(conditionPhrases()); break;
            default: out += '%'; out += *p; break;
            }
        }
        return out;
    }

    void insertWatches()
    {
        BulkInsert insert(m_db, "JBWatchLog",
                          {"UniqueKey", "WatchStart", "WatchEnd", "BookNo", "WatchTypeFKey",
                           "Complete", "Suspend", "Reason", "PerNo"});
        static const char *const reasons[] = {
            "Suicidal statements at intake", "Detoxification", "Post-medical observation",
            "Classification hold", "Requested by mental health staff"};
        for (const Watch &w : m_watches) {
            insert.text(w.key).real(w.start);
            if (w.complete)
                insert.real(w.end);
            else
                insert.null();
            insert.text(m_bookings[size_t(w.booking)].number)
                .text(m_watchTypeKeys[size_t(w.type)]).integer(w.complete ? 1 : 0)
                .integer(w.suspend ? 1 : 0).text(reasons[m_random.below(5)]).text(w.officer)
                .row();
        }
    }

    void insertEntries(const std::vector<Entry> &entries)
    {
        BulkInsert log(m_db, "JBLOG",
                       {"JAILLOGNO", "DATE", "TIME", "EntryDateTime", "OccurrenceDateTime",
                        "LOGENTRY", "OFFICER", "PERNO", "USERNAME", "PRIORITY", "LOGCODE",
                        "CODEDESC", "FACICODE", "FACILITY", "DOORMSCODE", "DOORMSDESC",
                        "RUNNINGCOUNT", "SupervisorLog", "WatchLogFKey", "CellNo",
                        "ConditionAttitudeFKey", "VIC_UPDATE", "UNIQUEKEY"});
        BulkInsert link(m_db, "JL_JB_XREF", {"JAILOGNO", "BOOKNO", "MNINO", "UNIQUEKEY"});
        int year = 0;
        double nextYearStart = -1e9;
        for (const Entry &e : entries) {
            if (e.at >= nextYearStart) {
                year = yearOf(e.at);
                nextYearStart = serialdate::fromDate(QDate(year + 1, 1, 1));
            }
            const std::string number = m_numbers.issue("JLG", year);
            const LogCodeDef &code = logCodes()[size_t(e.code)];
            const DormDef &dorm = dorms()[size_t(e.dorm)];
            const FacilityDef &facility = facilities()[size_t(dorm.facility)];
            const Officer &officer = m_officers[size_t(e.officer)];
            const double day = std::floor(e.at);
            log.text(number).real(day).real(e.at - day - 2.0).real(e.at).real(e.occurred)
                .text(narrative(e)).text(officer.name).text(officer.perno).text(officer.userName)
                .integer(e.priority ? 1 : 0).text(code.code).text(code.description)
                .text(facility.id).text(facility.description).text(dorm.code)
                .text(dorm.description).integer(e.runningCount)
                .integer(e.kind == EntryKind::Supervisor ? 1 : 0);
            if (e.kind == EntryKind::Watch) {
                const Booking &b = m_bookings[size_t(m_watches[size_t(e.watch)].booking)];
                log.text(m_watches[size_t(e.watch)].key).text(m_cells[size_t(b.cell)].number)
                    .text(m_conditionKeys[size_t(e.condition)]);
            } else {
                log.text("").text("").null();
            }
            log.integer(0).text(m_random.key()).row();

            for (int i = 0; i < e.linkCount; ++i) {
                const Booking &b = m_bookings[size_t(e.links[size_t(i)])];
                link.text(number).text(b.number).text(m_people[size_t(b.person)].number)
                    .text(m_random.key()).row();
            }
        }
    }

    void makeNumbering()
    {
        BulkInsert insert(m_db, "qvNextNumber",
                          {"NumberType", "Agency", "ServerKey", "NumberYear", "LastNumber"});
        for (const auto &[typeYear, last] : m_numbers.issued()) {
            insert.text(typeYear.first).text(kAgency).text(m_serverKey).integer(typeYear.second)
                .integer(last).row();
        }
    }

    sqlite3 *m_db;
    Random m_random;
    double m_now;
    DemoSize m_size;
    std::string m_serverKey;
    double m_spanDays = 21;
    Numbering m_numbers;

    std::string m_agencyKey;
    std::string m_divisionKey;
    std::vector<std::string> m_watchTypeKeys;
    std::vector<std::string> m_conditionKeys;
    std::vector<Cell> m_cells;
    std::vector<std::vector<int>> m_dormCells;
    std::vector<Officer> m_officers;
    std::vector<int> m_dayOfficers, m_nightOfficers, m_daySupervisors, m_nightSupervisors;
    std::vector<Person> m_people;
    std::vector<Booking> m_bookings;
    std::vector<size_t> m_bookingOrder;
    std::vector<std::vector<int>> m_currentByDorm, m_pastByDorm;
    std::vector<int> m_headCount;
    std::vector<Watch> m_watches;
};

DemoGenerator::DemoGenerator(sqlite3 *db, quint32 seed, const QDateTime &now,
                             const DemoSize &size, const QString &serverKey)
    : m_impl(std::make_unique<Impl>(db, seed, now, size, serverKey))
{
}

DemoGenerator::~DemoGenerator() = default;

void DemoGenerator::generate()
{
    m_impl->generate();
}

} // namespace jl::admin::demo
