#pragma once

#include <span>

// The fixed material of the demo jail: its people, places and codes. Names
// are invented; every text fits the width of the column it goes to.
namespace jl::admin::demo {

struct FacilityDef
{
    const char *id;
    const char *description;
};

struct DormDef
{
    int facility;          // index into facilities()
    const char *code;
    const char *description;
    const char *cellPrefix;
    int cells;
    int cellCapacity;
};

struct LogCodeDef
{
    const char *code;
    const char *description;
    const char *color;     // colour name without "cl"; empty: none
    const char *logTypeUse;
    int countAdjustment;   // 0 none, 1 increase, 2 decrease
    bool consulate;
};

enum class Role { Supervisor, Officer, Trainee, Administrator, NoAccess, NotLinked };

struct OfficerDef
{
    const char *lastName;
    const char *firstName;
    const char *middleName;
    const char *rank;
    Role role;
    bool nightShift;
    bool juvenileRight;
};

struct WatchTypeDef
{
    const char *description;
    int minutes;
};

struct CodeDef
{
    const char *code;
    const char *description;
};

std::span<const FacilityDef> facilities();
std::span<const DormDef> dorms();
std::span<const LogCodeDef> logCodes();
std::span<const OfficerDef> officers();
std::span<const WatchTypeDef> watchTypes();
std::span<const char *const> conditionAttitudes();
std::span<const CodeDef> races();
std::span<const CodeDef> genders();

std::span<const char *const> maleFirstNames();
std::span<const char *const> femaleFirstNames();
std::span<const char *const> lastNames();
std::span<const char *const> streetNames();

// Narrative templates per log code; "%I" stands for an inmate's name, "%C"
// for a cell, "%D" for the dorm, "%N" for the head count, "%M" for the
// watch interval in minutes and "%A" for a condition phrase.
std::span<const char *const> narratives(const char *logCode);
std::span<const char *const> conditionPhrases();

// A small JPEG picture: the agency's badge.
std::span<const unsigned char> agencyLogoJpeg();

} // namespace jl::admin::demo
