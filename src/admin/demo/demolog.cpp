#include "demolog.h"

#include "bulkinsert.h"
#include "demomodel.h"
#include "demonarrative.h"
#include "demopopulation.h"

#include "db/serialdate.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace jl::admin::demo {

namespace {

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

int codeIndex(const char *code)
{
    const auto codes = logCodes();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (std::strcmp(codes[i].code, code) == 0)
            return int(i);
    }
    return 0;
}

int weightedCode(DemoJail &jail, std::span<const Weighted> table)
{
    double total = 0;
    for (const Weighted &w : table)
        total += w.weight;
    double r = jail.random.uniform(0, total);
    for (const Weighted &w : table) {
        if ((r -= w.weight) < 0)
            return codeIndex(w.code);
    }
    return codeIndex(table.back().code);
}

int officerAt(DemoJail &jail, double when, bool supervisor)
{
    const double hour = (when - std::floor(when)) * 24;
    const bool night = hour < 6 || hour >= 18;
    const auto &pool = supervisor ? (night ? jail.nightSupervisors : jail.daySupervisors)
                                  : (night ? jail.nightOfficers : jail.dayOfficers);
    return pool[size_t(jail.random.below(int(pool.size())))];
}

int randomDorm(DemoJail &jail, int facility)
{
    for (;;) {
        const int d = jail.random.below(int(dorms().size()));
        if (facility < 0 || dorms()[size_t(d)].facility == facility)
            return d;
    }
}

void makeWatches(DemoJail &jail, const DemoSize &size)
{
    if (size.watches <= 0)
        return;
    std::vector<int> eligible;
    for (size_t i = 0; i < jail.bookings.size(); ++i) {
        const Booking &b = jail.bookings[i];
        if (b.current && b.cell >= 0 && !b.weekender)
            eligible.push_back(int(i));
    }
    for (size_t i = eligible.size(); i > 1; --i)  // shuffle
        std::swap(eligible[i - 1], eligible[size_t(jail.random.below(int(i)))]);
    if (eligible.empty())
        return;
    std::vector<int> pastEligible;
    for (size_t i = 0; i < jail.bookings.size(); ++i) {
        if (!jail.bookings[i].current && jail.bookings[i].cell >= 0)
            pastEligible.push_back(int(i));
    }

    const int open = size.watches;
    const int completed = std::max(1, open / 4);
    const int suspended = std::max(1, open / 10);
    size_t next = 0;
    auto nextBooking = [&] { return eligible[next++ % eligible.size()]; };
    for (int i = 0; i < open + completed + suspended; ++i) {
        Watch w;
        w.key = jail.random.key();
        w.type = jail.random.below(int(watchTypes().size()));
        w.complete = i >= open && i < open + completed;
        w.suspend = i >= open + completed;
        w.booking = (w.complete && !pastEligible.empty() && jail.random.chance(0.5))
                        ? pastEligible[size_t(jail.random.below(int(pastEligible.size())))]
                        : nextBooking();
        jail.watches.push_back(std::move(w));
    }
}

// The checks of one watch, newest first, and its start and end.
void scheduleWatch(DemoJail &jail, Watch &w, int index, int checks, std::vector<Entry> &out)
{
    const double interval = watchTypes()[size_t(w.type)].minutes * kMinute;
    const Booking &b = jail.bookings[size_t(w.booking)];
    double last;
    if (w.complete) {
        const double latest = b.current ? jail.now - 1 : std::min(b.released, jail.now - 1);
        const double earliest = std::max(b.booked, latest - jail.spanDays);
        const double from = earliest + checks * interval;
        last = std::min(jail.random.uniform(from, std::max(from, latest)), jail.now - 2 * kHour);
    } else if (w.suspend) {
        last = jail.now - jail.random.uniform(2, 30) * kHour;
    } else if (checks == 0) {
        last = jail.now;
    } else {
        const double state = jail.random.unit();
        double lag;
        if (state < 0.25)       // overdue
            lag = interval + jail.random.uniform(1, 40) * kMinute;
        else if (state < 0.4)   // due now or within a minute or two
            lag = interval - jail.random.uniform(0, 1.5) * kMinute;
        else
            lag = jail.random.uniform(1, std::max(2.0, interval / kMinute - 3)) * kMinute;
        last = jail.now - lag;
    }
    double first = last;
    for (int c = 0; c < checks; ++c) {
        const double occurred = toSeconds(last - c * interval
                                          - jail.random.uniform(0, 2) * kMinute);
        Entry e;
        e.kind = EntryKind::Watch;
        e.watch = index;
        e.occurred = occurred;
        e.at = toSeconds(std::min(occurred + jail.random.uniform(0.2, 3) * kMinute,
                                  jail.now - 10.0 / 86400.0));
        e.dorm = b.dorm;
        e.officer = officerAt(jail, e.at, false);
        e.code = codeIndex(jail.random.chance(0.05) ? "WATCHCONC" : "WATCHCHK");
        e.condition = std::strcmp(logCodes()[size_t(e.code)].code, "WATCHCONC") == 0
                          ? 3 + jail.random.below(5)
                          : jail.random.below(3);
        out.push_back(e);
        first = occurred;
    }
    w.start = toSeconds(first - jail.random.uniform(1, 10) * kMinute);
    if (w.complete)
        w.end = toSeconds(std::min(last + jail.random.uniform(5, 60) * kMinute, jail.now - kHour));
    w.officer = jail.officers[size_t(officerAt(jail, w.start, true))].perno;
}

Entry logEntry(DemoJail &jail, EntryKind kind, double at, int facility, int dorm = -1)
{
    Entry e;
    e.kind = kind;
    e.at = toSeconds(at);
    e.occurred = toSeconds(at - jail.random.uniform(0, 60) * kMinute);
    const bool supervisor = kind == EntryKind::Supervisor;
    e.dorm = dorm >= 0 ? dorm : randomDorm(jail, facility);
    e.code = weightedCode(jail, supervisor ? std::span<const Weighted>(kSupervisorCodes)
                                           : std::span<const Weighted>(kActivityCodes));
    e.officer = officerAt(jail, e.at, supervisor || jail.random.chance(0.05));
    const std::string code = logCodes()[size_t(e.code)].code;
    const bool serious = code == "INCIDENT" || code == "MEDCALL";
    e.priority = jail.random.chance(serious ? 0.4 : 0.03);

    int links = 0;
    if (code == "RECEIVED" || code == "RELEASED" || code == "TRANSFER")
        links = jail.random.chance(0.8) ? 1 : 2;
    else if (code == "INCIDENT")
        links = jail.random.chance(0.5) ? 1 : 2;
    else if (code == "MEDCALL" || code == "VISIT" || code == "COURT" || code == "CONSULATE")
        links = 1;
    else if (code == "SHAKEDOWN")
        links = jail.random.chance(0.5) ? 1 : 0;
    else if (jail.random.chance(supervisor ? 0.1 : 0.05))
        links = 1;
    for (int i = 0; i < links; ++i) {
        const int b = inmateAt(jail, e.dorm, e.at);
        if (b < 0 || (i == 1 && b == e.links[0]))
            continue;
        e.links[e.linkCount++] = b;
    }
    return e;
}

// Running head counts, walked back from today's count of each dorm so
// that the counts agree with the codes' adjustments.
void countHeads(const DemoJail &jail, std::vector<Entry> &entries)
{
    std::vector<int> count = jail.headCount;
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

void insertWatches(DemoJail &jail)
{
    BulkInsert insert(jail.db, "JBWatchLog",
                      {"UniqueKey", "WatchStart", "WatchEnd", "BookNo", "WatchTypeFKey",
                       "Complete", "Suspend", "Reason", "PerNo"});
    static const char *const reasons[] = {
        "Suicidal statements at intake", "Detoxification", "Post-medical observation",
        "Classification hold", "Requested by mental health staff"};
    for (const Watch &w : jail.watches) {
        insert.text(w.key).real(w.start);
        if (w.complete)
            insert.real(w.end);
        else
            insert.null();
        insert.text(jail.bookings[size_t(w.booking)].number)
            .text(jail.watchTypeKeys[size_t(w.type)]).integer(w.complete ? 1 : 0)
            .integer(w.suspend ? 1 : 0).text(reasons[jail.random.below(5)]).text(w.officer)
            .row();
    }
}

void insertEntries(DemoJail &jail, const std::vector<Entry> &entries)
{
    BulkInsert log(jail.db, "JBLOG",
                   {"JAILLOGNO", "DATE", "TIME", "EntryDateTime", "OccurrenceDateTime",
                    "LOGENTRY", "OFFICER", "PERNO", "USERNAME", "PRIORITY", "LOGCODE",
                    "CODEDESC", "FACICODE", "FACILITY", "DOORMSCODE", "DOORMSDESC",
                    "RUNNINGCOUNT", "SupervisorLog", "WatchLogFKey", "CellNo",
                    "ConditionAttitudeFKey", "VIC_UPDATE", "UNIQUEKEY"});
    BulkInsert link(jail.db, "JL_JB_XREF", {"JAILOGNO", "BOOKNO", "MNINO", "UNIQUEKEY"});
    int year = 0;
    double nextYearStart = -1e9;
    for (const Entry &e : entries) {
        if (e.at >= nextYearStart) {
            year = yearOf(e.at);
            nextYearStart = serialdate::fromDate(QDate(year + 1, 1, 1));
        }
        const std::string number = jail.numbers.issue("JLG", year);
        const LogCodeDef &code = logCodes()[size_t(e.code)];
        const DormDef &dorm = dorms()[size_t(e.dorm)];
        const FacilityDef &facility = facilities()[size_t(dorm.facility)];
        const Officer &officer = jail.officers[size_t(e.officer)];
        const double day = std::floor(e.at);
        log.text(number).real(day).real(e.at - day - 2.0).real(e.at).real(e.occurred)
            .text(narrate(jail, e)).text(officer.name).text(officer.perno).text(officer.userName)
            .integer(e.priority ? 1 : 0).text(code.code).text(code.description)
            .text(facility.id).text(facility.description).text(dorm.code)
            .text(dorm.description).integer(e.runningCount)
            .integer(e.kind == EntryKind::Supervisor ? 1 : 0);
        if (e.kind == EntryKind::Watch) {
            const Booking &b = jail.bookings[size_t(jail.watches[size_t(e.watch)].booking)];
            log.text(jail.watches[size_t(e.watch)].key).text(jail.cells[size_t(b.cell)].number)
                .text(jail.conditionKeys[size_t(e.condition)]);
        } else {
            log.text("").text("").null();
        }
        log.integer(0).text(jail.random.key()).row();

        for (int i = 0; i < e.linkCount; ++i) {
            const Booking &b = jail.bookings[size_t(e.links[size_t(i)])];
            link.text(number).text(b.number).text(jail.people[size_t(b.person)].number)
                .text(jail.random.key()).row();
        }
    }
}

void makeEntries(DemoJail &jail, const DemoSize &size)
{
    const int total = std::max(0, size.entries);
    int watchShare = jail.watches.empty() ? 0 : int(std::lround(total * 0.3));
    const int supervisorShare = int(std::lround(total * 0.1));
    std::vector<Entry> entries;
    entries.reserve(size_t(total) + 64);

    // Watches: closed ones get a few checks, open ones share the rest.
    const int openCount = std::min(size.watches, int(jail.watches.size()));
    int closedChecks = 0;
    std::vector<int> checks(jail.watches.size(), 0);
    for (size_t i = size_t(openCount); i < jail.watches.size(); ++i) {
        checks[i] = std::min(jail.random.between(3, 8), std::max(0, watchShare - closedChecks));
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
        const int cap = 2 * 1440 / watchTypes()[size_t(jail.watches[size_t(i)].type)].minutes;
        checks[size_t(i)] = std::min(share, cap);
        used += checks[size_t(i)];
    }
    watchShare = used;
    for (size_t i = 0; i < jail.watches.size(); ++i)
        scheduleWatch(jail, jail.watches[i], int(i), checks[i], entries);
    insertWatches(jail);

    // Every step of the views' time windows gets entries of every dorm.
    int activityLeft = std::max(0, total - watchShare - supervisorShare);
    int supervisorLeft = supervisorShare;
    for (const auto &[from, to] : kBands) {
        const double end = to < 0 ? jail.spanDays * 24 : to;
        for (size_t d = 0; d < dorms().size() && activityLeft > 0; ++d, --activityLeft) {
            entries.push_back(logEntry(jail, EntryKind::Activity,
                                       jail.now - jail.random.uniform(from, end) * kHour, -1,
                                       int(d)));
        }
        for (int f = 0; f < int(facilities().size()) && supervisorLeft > 0;
             ++f, --supervisorLeft) {
            entries.push_back(logEntry(jail, EntryKind::Supervisor,
                                       jail.now - jail.random.uniform(from, end) * kHour, f));
        }
    }
    for (; activityLeft > 0; --activityLeft) {
        entries.push_back(logEntry(jail, EntryKind::Activity,
                                   jail.now - jail.random.uniform(1.0 / 1440, jail.spanDays), -1));
    }
    for (; supervisorLeft > 0; --supervisorLeft) {
        entries.push_back(logEntry(jail, EntryKind::Supervisor,
                                   jail.now - jail.random.uniform(1.0 / 1440, jail.spanDays),
                                   jail.random.below(int(facilities().size()))));
    }

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.at < b.at; });
    countHeads(jail, entries);
    insertEntries(jail, entries);
}

} // namespace

void writeLog(DemoJail &jail, const DemoSize &size)
{
    makeWatches(jail, size);
    makeEntries(jail, size);
}

} // namespace jl::admin::demo
