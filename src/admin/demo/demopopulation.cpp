#include "demopopulation.h"

#include "bulkinsert.h"
#include "demomodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jl::admin::demo {

namespace {

int newPerson(DemoJail &jail, double bookedAt, bool female, bool juvenile)
{
    Person p;
    p.sex = female ? 'F' : 'M';
    p.last = jail.random.pick(lastNames());
    const auto firsts = female ? femaleFirstNames() : maleFirstNames();
    p.first = jail.random.pick(firsts);
    const double middleKind = jail.random.unit();
    if (middleKind < 0.6)
        p.middle = jail.random.pick(firsts);
    else if (middleKind < 0.85)
        p.middle = std::string(1, char('A' + jail.random.below(26)));
    if (!female && jail.random.chance(0.05)) {
        static const char *const titles[] = {"JR", "JR", "JR", "SR", "II", "III"};
        p.title = titles[jail.random.below(6)];
    }
    static const char *const raceCodes[] = {"W", "W", "W", "W", "B", "B", "B", "H", "H",
                                            "A", "I", "U"};
    p.race = raceCodes[jail.random.below(12)];
    const double age = juvenile ? jail.random.uniform(14, 17.9)
                                : 18 + 47 * std::pow(jail.random.unit(), 1.8);
    p.dob = std::floor(bookedAt - age * kYear);
    p.firstBooked = bookedAt;
    jail.people.push_back(std::move(p));
    return int(jail.people.size()) - 1;
}

int housingFor(DemoJail &jail, const Booking &b, bool female, bool recent)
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
        return jail.random.chance(0.9) ? dormIndex("C-POD") : dormIndex("MED");
    if (recent && jail.random.chance(0.5))
        return dormIndex("INTAKE");
    static const char *const men[] = {"A-POD", "A-POD", "B-POD", "B-POD", "D-POD",
                                      "D-POD", "E-POD", "MED"};
    return dormIndex(men[jail.random.below(8)]);
}

void placeBooking(DemoJail &jail, Booking &b, bool female, bool recent)
{
    if (b.current && !b.juvenile && jail.random.chance(0.01))
        return;  // not yet assigned a cell
    b.dorm = housingFor(jail, b, female, recent);
    const auto &cells = jail.dormCells[size_t(b.dorm)];
    b.cell = cells[size_t(jail.random.below(int(cells.size())))];
}

void makeBookings(DemoJail &jail, int inmates)
{
    const int current = std::max(1, inmates);
    const int past = std::max(20, current / 3);
    jail.bookings.reserve(size_t(current + past));

    for (int i = 0; i < current; ++i) {
        Booking b;
        // Most inmates stay days or weeks, a few for more than a year.
        const double daysAgo =
            std::pow(jail.random.unit(), 3) * 540 + jail.random.uniform(0.02, 1);
        b.booked = toSeconds(jail.now - daysAgo);
        // Every jail of this size holds a few juveniles.
        const bool forcedJuvenile = i % 25 == 7;
        const bool female = !forcedJuvenile && jail.random.chance(0.15);
        b.juvenile = forcedJuvenile || (!female && jail.random.chance(0.03));
        b.weekender = !b.juvenile && !female && jail.random.chance(0.03);
        b.person = newPerson(jail, b.booked, female, b.juvenile);
        placeBooking(jail, b, female, daysAgo < 1.5);
        jail.bookings.push_back(std::move(b));
    }
    for (int i = 0; i < past; ++i) {
        Booking b;
        b.current = false;
        const bool repeat = jail.random.chance(0.25);
        if (repeat) {
            const Booking &later = jail.bookings[size_t(jail.random.below(current))];
            b.person = later.person;
            b.booked = toSeconds(later.booked - jail.random.uniform(30, 700));
            b.released = toSeconds(b.booked + jail.random.uniform(0.2, 25));
        } else {
            b.booked = toSeconds(jail.now - jail.random.uniform(2, jail.spanDays + 30));
            b.released = toSeconds(std::min(b.booked + jail.random.uniform(0.2, 90),
                                            jail.now - 0.5));
        }
        const bool female = repeat ? jail.people[size_t(b.person)].sex == 'F'
                                   : jail.random.chance(0.15);
        if (!repeat) {
            b.juvenile = !female && jail.random.chance(0.04);
            b.person = newPerson(jail, b.booked, female, b.juvenile);
        } else {
            Person &p = jail.people[size_t(b.person)];
            p.firstBooked = std::min(p.firstBooked, b.booked);
            b.juvenile = (b.booked - p.dob) < 18 * kYear;
        }
        placeBooking(jail, b, female, false);
        jail.bookings.push_back(std::move(b));
    }

}

void numberPeopleAndBookings(DemoJail &jail)
{
    std::vector<size_t> people(jail.people.size());
    for (size_t i = 0; i < people.size(); ++i)
        people[i] = i;
    std::stable_sort(people.begin(), people.end(), [&jail](size_t a, size_t b) {
        return jail.people[a].firstBooked < jail.people[b].firstBooked;
    });
    for (size_t i : people)
        jail.people[i].number = jail.numbers.issue("MNI", yearOf(jail.people[i].firstBooked));

    jail.bookingOrder.resize(jail.bookings.size());
    for (size_t i = 0; i < jail.bookingOrder.size(); ++i)
        jail.bookingOrder[i] = i;
    std::stable_sort(jail.bookingOrder.begin(), jail.bookingOrder.end(),
                     [&jail](size_t a, size_t b) {
                         return jail.bookings[a].booked < jail.bookings[b].booked;
                     });
    for (size_t i : jail.bookingOrder) {
        jail.bookings[i].number = jail.numbers.issue("JBN", yearOf(jail.bookings[i].booked));
        jail.bookings[i].key = jail.random.key();
    }
}

void insertBookings(DemoJail &jail)
{
    const std::vector<std::string> columns = {
        "BOOKNO", "TVRAID", "LNAME", "FNAME", "MNAME", "TITLE", "DOB", "SEX", "RACE",
        "JUVENILE", "FACICODE", "FACILITY", "CELLKEY", "CellNo", "WEEKENER", "NAMERELEAS",
        "BOOKDATE", "RELEASEDATE", "UNIQUEKEY"};
    BulkInsert current(jail.db, "JAILBOOK", columns);
    BulkInsert past(jail.db, "JBHISTO", columns);
    for (size_t i : jail.bookingOrder) {
        const Booking &b = jail.bookings[i];
        const Person &p = jail.people[size_t(b.person)];
        const FacilityDef &facility =
            facilities()[b.dorm < 0 ? 0 : size_t(dorms()[size_t(b.dorm)].facility)];
        BulkInsert &insert = b.current ? current : past;
        insert.text(b.number).text(p.number).text(p.last).text(p.first)
            .textOrNull(p.middle).textOrNull(p.title).real(p.dob)
            .text(std::string(1, p.sex)).text(p.race).integer(b.juvenile ? 1 : 0)
            .text(facility.id).text(facility.description);
        if (b.cell >= 0)
            insert.text(jail.cells[size_t(b.cell)].key).text(jail.cells[size_t(b.cell)].number);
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

void insertAliases(DemoJail &jail)
{
    BulkInsert alias(jail.db, "MNI_AKA", {"TVRAId", "LName", "FName", "MName", "DOB",
                                       "UNIQUEKEY"});
    BulkInsert street(jail.db, "MNI_SNAM", {"TVRAId", "STREETNAME", "UNIQUEKEY"});
    for (const Person &p : jail.people) {
        if (jail.random.chance(0.3)) {
            const int count = jail.random.chance(0.7) ? 1 : 2;
            for (int i = 0; i < count; ++i) {
                std::string last = p.last;
                std::string first = p.first;
                const double kind = jail.random.unit();
                if (kind < 0.4) {
                    first = jail.random.pick(p.sex == 'F' ? femaleFirstNames()
                                                       : maleFirstNames());
                } else if (kind < 0.7) {
                    last = jail.random.pick(lastNames());
                } else if (last.size() > 3) {
                    const size_t at = 1 + size_t(jail.random.below(int(last.size()) - 2));
                    std::swap(last[at], last[at + 1]);  // a misspelt record
                }
                alias.text(p.number).text(last).text(first).textOrNull(p.middle)
                    .real(jail.random.chance(0.8) ? p.dob : p.dob + jail.random.between(-400, 400))
                    .text(jail.random.key()).row();
            }
        }
        if (jail.random.chance(0.2))
            street.text(p.number).text(jail.random.pick(streetNames())).text(jail.random.key())
                .row();
    }
}

void indexBookingsByDorm(DemoJail &jail)
{
    jail.currentByDorm.assign(dorms().size(), {});
    jail.pastByDorm.assign(dorms().size(), {});
    jail.headCount.assign(dorms().size(), 0);
    for (size_t i : jail.bookingOrder) {  // by booking date
        const Booking &b = jail.bookings[i];
        if (b.dorm < 0)
            continue;
        if (b.current) {
            jail.currentByDorm[size_t(b.dorm)].push_back(int(i));
            if (!b.weekender)
                ++jail.headCount[size_t(b.dorm)];
        } else {
            jail.pastByDorm[size_t(b.dorm)].push_back(int(i));
        }
    }
}

} // namespace

void writePopulation(DemoJail &jail, int inmates)
{
    makeBookings(jail, inmates);
    numberPeopleAndBookings(jail);
    insertBookings(jail);
    insertAliases(jail);
    indexBookingsByDorm(jail);
}

// An inmate housed in the dorm at that moment, or -1.
int inmateAt(DemoJail &jail, int dorm, double when)
{
    const auto &current = jail.currentByDorm[size_t(dorm)];
    const auto &past = jail.pastByDorm[size_t(dorm)];
    // Current bookings are sorted by booking date: those booked by then.
    const auto booked = std::upper_bound(current.begin(), current.end(), when,
                                         [&jail](double t, int b) {
                                             return t < jail.bookings[size_t(b)].booked;
                                         });
    const int available = int(booked - current.begin());
    if (available > 0 && (jail.random.chance(0.85) || past.empty()))
        return current[size_t(jail.random.below(available))];
    // Released inmates: stays are at most 90 days long.
    const auto from = std::lower_bound(past.begin(), past.end(), when - 91,
                                       [&jail](int b, double t) {
                                           return jail.bookings[size_t(b)].booked < t;
                                       });
    const auto to = std::upper_bound(past.begin(), past.end(), when,
                                     [&jail](double t, int b) {
                                         return t < jail.bookings[size_t(b)].booked;
                                     });
    const int span = int(to - from);
    for (int attempt = 0; span > 0 && attempt < 6; ++attempt) {
        const int b = *(from + jail.random.below(span));
        if (jail.bookings[size_t(b)].released >= when)
            return b;
    }
    return available > 0 ? current[size_t(jail.random.below(available))] : -1;
}

} // namespace jl::admin::demo
