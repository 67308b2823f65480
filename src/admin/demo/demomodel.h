#pragma once

#include "demodata.h"
#include "demorandom.h"

#include <array>
#include <string>
#include <vector>

struct sqlite3;

// The generated jail as the demo's writers build it up, step by step.
namespace jl::admin::demo {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kHour = 1.0 / 24.0;
constexpr double kYear = 365.25;
inline constexpr char kAgency[] = "MCSO";

// Serial days rounded to whole seconds.
double toSeconds(double serial);
int yearOf(double serial);

struct Cell
{
    std::string key;
    std::string number;
    int dorm = 0;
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
    const OfficerDef *def = nullptr;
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

// Everything made so far, with the database and the random source the
// writers share. Indexes into the vectors link the parts.
struct DemoJail
{
    DemoJail(sqlite3 *database, quint32 seed, double nowSerial, double span,
             std::string key)
        : db(database), random(seed), now(nowSerial), spanDays(span),
          serverKey(std::move(key)), numbers(kAgency)
    {}

    sqlite3 *db;
    Random random;
    double now;
    double spanDays;
    std::string serverKey;
    Numbering numbers;

    std::string divisionKey;
    std::vector<std::string> watchTypeKeys;
    std::vector<std::string> conditionKeys;
    std::vector<Cell> cells;
    std::vector<std::vector<int>> dormCells;
    std::vector<Officer> officers;
    std::vector<int> dayOfficers, nightOfficers, daySupervisors, nightSupervisors;

    std::vector<Person> people;
    std::vector<Booking> bookings;
    std::vector<size_t> bookingOrder;             // by booking date
    std::vector<std::vector<int>> currentByDorm;  // by booking date
    std::vector<std::vector<int>> pastByDorm;     // by booking date
    std::vector<int> headCount;                   // assigned inmates per dorm today

    std::vector<Watch> watches;
};

} // namespace jl::admin::demo
