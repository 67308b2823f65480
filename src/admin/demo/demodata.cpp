#include "demodata.h"

#include <cstring>

namespace jl::admin::demo {

namespace {

const FacilityDef kFacilities[] = {
    {"MAIN", "MARLOW COUNTY MAIN JAIL"},
    {"ANNEX", "MARLOW COUNTY NORTH ANNEX"},
};

// Dorm codes differ between the facilities: some reports join dorms by code alone.
const DormDef kDorms[] = {
    {0, "A-POD", "A POD - GENERAL POPULATION MEN", "A", 16, 4},
    {0, "B-POD", "B POD - GENERAL POPULATION MEN", "B", 16, 4},
    {0, "C-POD", "C POD - WOMEN", "C", 10, 4},
    {0, "MED", "MEDICAL UNIT", "MED", 6, 2},
    {0, "INTAKE", "INTAKE AND HOLDING", "HLD", 8, 6},
    {1, "D-POD", "D POD - MINIMUM SECURITY", "D", 14, 4},
    {1, "E-POD", "E POD - TRUSTIES", "E", 10, 4},
    {1, "JUV", "JUVENILE HOUSING", "J", 6, 2},
    {1, "WRK", "WORK RELEASE", "W", 8, 6},
};

const LogCodeDef kLogCodes[] = {
    {"HEADCOUNT", "FORMAL HEAD COUNT", "White", "A", 0, false},
    {"SECCHECK", "SECURITY ROUND", "", "B", 0, false},
    {"RECEIVED", "INMATE RECEIVED INTO HOUSING", "Lime", "A", 1, false},
    {"RELEASED", "INMATE RELEASED FROM HOUSING", "Aqua", "A", 2, false},
    {"TRANSFER", "INMATE TRANSFERRED OUT", "Yellow", "A", 2, false},
    {"MEAL", "MEAL SERVICE", "", "A", 0, false},
    {"MEDCALL", "MEDICAL CALL / NURSE VISIT", "Red", "A", 0, false},
    {"INCIDENT", "INCIDENT / ALTERCATION", "Red", "A", 0, false},
    {"SHAKEDOWN", "CELL SEARCH / SHAKEDOWN", "Yellow", "A", 0, false},
    {"RECREATION", "RECREATION PERIOD", "Green", "A", 0, false},
    {"VISIT", "VISITATION", "Teal", "A", 0, false},
    {"COURT", "COURT MOVEMENT", "SkyBlue", "A", 0, false},
    {"SUPVISIT", "SUPERVISOR WALK-THROUGH", "Cream", "A", 0, false},
    {"SHIFTBRIEF", "SHIFT BRIEFING", "MoneyGreen", "A", 0, false},
    {"CONSULATE", "CONSULATE NOTIFICATION", "Silver", "A", 0, true},
    {"MAINT", "MAINTENANCE REQUEST", "MedGray", "B", 0, false},
    {"WATCHCHK", "WATCH CHECK", "Lime", "W", 0, false},
    {"WATCHCONC", "WATCH CONCERN - SUPERVISOR NOTIFIED", "Fuchsia", "W", 0, false},
};

const OfficerDef kOfficers[] = {
    {"MORALES", "DANA", "RUTH", "LIEUTENANT", Role::Supervisor, false, true},
    {"OKAFOR", "SAMUEL", "T", "SERGEANT", Role::Supervisor, false, true},
    {"BRANDT", "ERIKA", "L", "SERGEANT", Role::Supervisor, true, true},
    {"WHITFIELD", "MARCUS", "J", "DEPUTY", Role::Officer, false, false},
    {"NGUYEN", "LINDA", "M", "DEPUTY", Role::Officer, false, true},
    {"KOWALSKI", "PETER", "A", "DEPUTY", Role::Officer, false, false},
    {"HARGROVE", "TASHA", "N", "DEPUTY", Role::Officer, false, false},
    {"DELGADO", "RAFAEL", "E", "DEPUTY", Role::Officer, true, true},
    {"FITZGERALD", "COLIN", "P", "DEPUTY", Role::Officer, true, false},
    {"ABERNATHY", "JOAN", "K", "DEPUTY", Role::Officer, true, false},
    {"SATO", "KENJI", "", "DEPUTY", Role::Officer, true, false},
    {"PRUITT", "ALLISON", "G", "DETENTION OFFICER", Role::Trainee, false, false},
    {"ADMIN", "SYSTEM", "", "ADMINISTRATOR", Role::Administrator, false, true},
    {"VANCE", "HOLLY", "", "CLERK", Role::NoAccess, false, false},
    {"TEMP", "VISITING", "", "DEPUTY", Role::NotLinked, false, false},
};

const WatchTypeDef kWatchTypes[] = {
    {"15 MINUTE OBSERVATION", 15},
    {"30 MINUTE OBSERVATION", 30},
    {"SUICIDE WATCH", 15},
    {"MEDICAL OBSERVATION", 30},
};

const char *const kConditionAttitudes[] = {
    "CALM / COOPERATIVE",   "SLEEPING - BREATHING OBSERVED", "QUIET / WITHDRAWN",
    "AGITATED / VERBAL",    "CRYING / UPSET",                "TALKATIVE",
    "REFUSED TO RESPOND",   "HOSTILE / THREATENING",
};

const CodeDef kRaces[] = {
    {"W", "WHITE"}, {"B", "BLACK"}, {"H", "HISPANIC"}, {"A", "ASIAN / PACIFIC ISLANDER"},
    {"I", "AMERICAN INDIAN / ALASKAN NATIVE"}, {"U", "UNKNOWN"},
};

const CodeDef kGenders[] = {{"M", "MALE"}, {"F", "FEMALE"}, {"U", "UNKNOWN"}};

const char *const kMaleFirstNames[] = {
    "JAMES", "JOHN", "ROBERT", "MICHAEL", "WILLIAM", "DAVID", "RICHARD", "JOSEPH", "THOMAS",
    "CHARLES", "CHRISTOPHER", "DANIEL", "MATTHEW", "ANTHONY", "MARK", "DONALD", "STEVEN",
    "PAUL", "ANDREW", "JOSHUA", "KENNETH", "KEVIN", "BRIAN", "GEORGE", "TIMOTHY", "RONALD",
    "EDWARD", "JASON", "JEFFREY", "RYAN", "JACOB", "GARY", "NICHOLAS", "ERIC", "JONATHAN",
    "STEPHEN", "LARRY", "JUSTIN", "SCOTT", "BRANDON", "BENJAMIN", "SAMUEL", "GREGORY",
    "ALEXANDER", "PATRICK", "FRANK", "RAYMOND", "JACK", "DENNIS", "JERRY", "TYLER", "AARON",
    "JOSE", "ADAM", "NATHAN", "HENRY", "ZACHARY", "DOUGLAS", "PETER", "KYLE", "NOAH", "ETHAN",
    "JEREMY", "WALTER", "CHRISTIAN", "KEITH", "ROGER", "TERRY", "AUSTIN", "SEAN", "GERALD",
    "CARL", "HAROLD", "DYLAN", "ARTHUR", "LAWRENCE", "JORDAN", "JESSE", "BRYAN", "BILLY",
    "BRUCE", "GABRIEL", "JOE", "LOGAN", "ALBERT", "WILLIE", "ALAN", "EUGENE", "RUSSELL",
    "VINCENT", "BOBBY", "JOHNNY", "BRADLEY", "DARNELL", "TREVON", "LUIS", "CARLOS", "MIGUEL",
    "JUAN", "DESHAWN", "MARQUIS", "TRAVIS", "CODY", "DUSTIN", "SHANE", "DERRICK",
};

const char *const kFemaleFirstNames[] = {
    "MARY", "PATRICIA", "JENNIFER", "LINDA", "ELIZABETH", "BARBARA", "SUSAN", "JESSICA",
    "SARAH", "KAREN", "LISA", "NANCY", "BETTY", "SANDRA", "MARGARET", "ASHLEY", "KIMBERLY",
    "EMILY", "DONNA", "MICHELLE", "CAROL", "AMANDA", "MELISSA", "DEBORAH", "STEPHANIE",
    "REBECCA", "SHARON", "LAURA", "CYNTHIA", "AMY", "KATHLEEN", "ANGELA", "SHIRLEY", "BRENDA",
    "EMMA", "ANNA", "PAMELA", "NICOLE", "SAMANTHA", "KATHERINE", "CHRISTINE", "HELEN",
    "DEBRA", "RACHEL", "CAROLYN", "JANET", "MARIA", "CATHERINE", "HEATHER", "DIANE",
    "TIFFANY", "CRYSTAL", "BRITTANY", "TONYA", "KAYLA", "DESTINY", "ROSA", "LATOYA",
};

const char *const kLastNames[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS",
    "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON",
    "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN", "LEE", "PEREZ", "THOMPSON", "WHITE",
    "HARRIS", "SANCHEZ", "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "ALLEN",
    "KING", "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES", "GREEN", "ADAMS",
    "NELSON", "BAKER", "HALL", "RIVERA", "CAMPBELL", "MITCHELL", "CARTER", "ROBERTS",
    "GOMEZ", "PHILLIPS", "EVANS", "TURNER", "DIAZ", "PARKER", "CRUZ", "EDWARDS", "COLLINS",
    "REYES", "STEWART", "MORRIS", "MORALES", "MURPHY", "COOK", "ROGERS", "GUTIERREZ",
    "ORTIZ", "MORGAN", "COOPER", "PETERSON", "BAILEY", "REED", "KELLY", "HOWARD", "RAMOS",
    "KIM", "COX", "WARD", "RICHARDSON", "WATSON", "BROOKS", "CHAVEZ", "WOOD", "JAMES",
    "BENNETT", "GRAY", "MENDOZA", "RUIZ", "HUGHES", "PRICE", "ALVAREZ", "CASTILLO",
    "SANDERS", "PATEL", "MYERS", "LONG", "ROSS", "FOSTER", "JIMENEZ", "POWELL", "JENKINS",
    "PERRY", "RUSSELL", "SULLIVAN", "BELL", "COLEMAN", "BUTLER", "HENDERSON", "BARNES",
    "GONZALES", "FISHER", "VASQUEZ", "SIMMONS", "ROMERO", "JORDAN", "PATTERSON", "ALEXANDER",
    "HAMILTON", "GRAHAM", "REYNOLDS", "GRIFFIN", "WALLACE", "MORENO", "WEST", "COLE",
    "HAYES", "BRYANT", "HERRERA", "GIBSON", "ELLIS", "TRAN", "MEDINA", "AGUILAR", "STEVENS",
    "MURRAY", "FORD", "CASTRO", "MARSHALL", "OWENS", "HARRISON", "FERNANDEZ", "MCDONALD",
    "WOODS", "WASHINGTON", "KENNEDY", "WELLS", "VARGAS", "HENRY", "CHEN", "FREEMAN",
    "WEBB", "TUCKER", "GUZMAN", "BURNS", "CRAWFORD", "OLSON", "SIMPSON", "PORTER", "HUNTER",
    "GORDON", "MENDEZ", "SILVA", "SHAW", "SNYDER", "MASON", "DIXON", "MUNOZ", "HUNT",
    "HICKS", "HOLMES", "PALMER", "WAGNER", "BLACK", "ROBERTSON", "BOYD", "ROSE", "STONE",
    "SALAZAR", "FOX", "WARREN", "MILLS", "MEYER", "RICE", "SCHMIDT", "GARZA", "DANIELS",
    "FERGUSON", "NICHOLS", "STEPHENS", "SOTO", "WEAVER", "RYAN", "GARDNER", "PAYNE",
    "GRANT", "DUNN", "KELLEY", "SPENCER", "HAWKINS", "ARNOLD", "PIERCE", "VAZQUEZ",
    "HANSEN", "PETERS", "SANTOS", "HART", "BRADLEY", "KNIGHT", "ELLIOTT", "CUNNINGHAM",
    "DUNCAN", "ARMSTRONG", "HUDSON", "CARROLL", "LANE", "RILEY", "ANDREWS", "ALVARADO",
    "RAY", "DELGADO", "BERRY", "PERKINS", "HOFFMAN", "JOHNSTON", "MATTHEWS", "PENA",
    "RICHARDS", "CONTRERAS", "WILLIS", "CARPENTER", "LAWRENCE", "SANDOVAL", "VANDERMEULEN",
    "OBRIEN", "MCALLISTER", "KOWALCZYK", "ABERCROMBIE", "DESROSIERS", "LINDQVIST",
};

const char *const kStreetNames[] = {
    "LIL MIKE", "SMOKEY", "BIG TEE", "SLIM", "TRIGGER", "DOC", "PEANUT", "BOOGIE",
    "SHORTY", "RED", "TANK", "JUNIOR", "BUG", "COOKIE", "MONK", "ACE", "TWIN", "BLUE",
    "DUKE", "PREACHER", "GHOST", "LUCKY", "CHICO", "BONES", "SPIDER", "HOLLYWOOD",
    "POOH", "BUBBA", "CRAZY J", "MOUSE", "SKIP", "ROCK", "SLICK", "KID", "PAPA",
};

const char *const kHeadCount[] = {
    "Formal head count conducted in %D. Count is %N and clears with the control room.",
    "Head count completed for %D. %N inmates present and accounted for. Count cleared.",
    "Conducted standing count in %D. Count of %N verified against the roster.",
};
const char *const kSecurityCheck[] = {
    "Security round completed in %D. All doors secure, no issues noted.",
    "Walked the tiers of %D. Inmates observed in their assigned areas. No problems.",
    "Security check of %D completed. Lights, locks and intercoms checked and working.",
    "Round completed. Inmate %I in cell %C asked about commissary; referred to the kiosk.",
};
const char *const kReceived[] = {
    "Inmate %I received into %D from intake and assigned to cell %C. Bedding and hygiene "
    "kit issued.",
    "Received %I from booking. Assigned to cell %C. Inmate advised of the housing rules.",
};
const char *const kReleased[] = {
    "Inmate %I released from %D to booking for release. Property and bedding collected "
    "from cell %C.",
    "%I called out for release. Cell %C cleared and inspected.",
};
const char *const kTransfer[] = {
    "Inmate %I transferred out of %D per classification. Cell %C cleared.",
    "%I moved from cell %C to another housing unit per the shift supervisor.",
};
const char *const kMeal[] = {
    "Meal service completed in %D. All trays returned and counted.",
    "Breakfast served in %D. Two special diet trays delivered as ordered.",
    "Dinner served in %D without incident. Trays collected.",
};
const char *const kMedical[] = {
    "Nurse called to cell %C for inmate %I who reported chest pain. Inmate evaluated and "
    "returned to the cell.",
    "Inmate %I escorted to the medical unit for a scheduled sick call.",
    "Medication pass completed in %D with the nurse. %I refused evening medication.",
};
const char *const kIncident[] = {
    "Verbal altercation between %I and a cellmate in cell %C. Inmates separated; the "
    "supervisor notified.",
    "Physical altercation in the dayroom of %D involving %I. Backup called, inmates "
    "restrained without injury. Incident report to follow.",
    "Inmate %I refused to lock down when ordered. Inmate complied after a second order.",
};
const char *const kShakedown[] = {
    "Cell search of cell %C. Excess linens and a homemade clothesline removed.",
    "Shakedown of %D completed. Contraband found in cell %C and logged into evidence.",
    "Random search of cell %C occupied by %I. No contraband found.",
};
const char *const kRecreation[] = {
    "Recreation period for %D from the dayroom to the yard. All inmates returned.",
    "Outdoor recreation cancelled due to weather; dayroom time extended for %D.",
};
const char *const kVisit[] = {
    "Inmate %I escorted to video visitation and returned to cell %C.",
    "Attorney visit for %I in the professional visit room. Returned to %D.",
};
const char *const kCourt[] = {
    "Inmate %I escorted to court for a scheduled hearing.",
    "%I returned from court and was searched before entering %D.",
};
const char *const kSupervisorVisit[] = {
    "Supervisor walk-through of %D. Staffing adequate, housing clean and quiet.",
    "Walk-through completed. Spoke with the officer on post about inmate %I.",
    "Supervisor inspection of %D. Fire extinguisher tags current; one light out reported.",
};
const char *const kShiftBriefing[] = {
    "Shift briefing held. Post assignments given; count of %D is %N.",
    "Oncoming shift briefed on special watches and court movements.",
};
const char *const kConsulate[] = {
    "Consulate notification made for inmate %I as required. Fax confirmation filed.",
};
const char *const kMaintenance[] = {
    "Maintenance request submitted for a leaking sink in cell %C.",
    "Work order entered for the dayroom television in %D.",
};
const char *const kWatchCheck[] = {
    "%M minute check. %I observed in cell %C, %A.",
    "Checked on %I in cell %C: %A. No concerns noted.",
    "%M minute observation of %I completed; inmate %A.",
};
const char *const kWatchConcern[] = {
    "%I in cell %C %A. Supervisor and medical notified; watch continued.",
};

const char *const kConditionPhrases[] = {
    "sitting on the bunk", "lying down and breathing normally", "pacing the cell",
    "reading", "talking quietly", "sleeping, chest rise observed", "eating a meal",
    "standing at the door", "crying quietly", "responsive when spoken to",
};

struct NarrativeSet
{
    const char *code;
    std::span<const char *const> texts;
};

const NarrativeSet kNarratives[] = {
    {"HEADCOUNT", kHeadCount},     {"SECCHECK", kSecurityCheck},  {"RECEIVED", kReceived},
    {"RELEASED", kReleased},       {"TRANSFER", kTransfer},       {"MEAL", kMeal},
    {"MEDCALL", kMedical},         {"INCIDENT", kIncident},       {"SHAKEDOWN", kShakedown},
    {"RECREATION", kRecreation},   {"VISIT", kVisit},             {"COURT", kCourt},
    {"SUPVISIT", kSupervisorVisit}, {"SHIFTBRIEF", kShiftBriefing}, {"CONSULATE", kConsulate},
    {"MAINT", kMaintenance},       {"WATCHCHK", kWatchCheck},     {"WATCHCONC", kWatchConcern},
};

} // namespace

std::span<const FacilityDef> facilities() { return kFacilities; }
std::span<const DormDef> dorms() { return kDorms; }
std::span<const LogCodeDef> logCodes() { return kLogCodes; }
std::span<const OfficerDef> officers() { return kOfficers; }
std::span<const WatchTypeDef> watchTypes() { return kWatchTypes; }
std::span<const char *const> conditionAttitudes() { return kConditionAttitudes; }
std::span<const CodeDef> races() { return kRaces; }
std::span<const CodeDef> genders() { return kGenders; }
std::span<const char *const> maleFirstNames() { return kMaleFirstNames; }
std::span<const char *const> femaleFirstNames() { return kFemaleFirstNames; }
std::span<const char *const> lastNames() { return kLastNames; }
std::span<const char *const> streetNames() { return kStreetNames; }
std::span<const char *const> conditionPhrases() { return kConditionPhrases; }

std::span<const char *const> narratives(const char *logCode)
{
    for (const NarrativeSet &set : kNarratives) {
        if (std::strcmp(set.code, logCode) == 0)
            return set.texts;
    }
    return kSecurityCheck;
}

} // namespace jl::admin::demo
