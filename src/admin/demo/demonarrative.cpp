#include "demonarrative.h"

#include "demodata.h"
#include "demomodel.h"

#include <cstring>
#include <vector>

namespace jl::admin::demo {

namespace {

std::string inmateName(const DemoJail &jail, int booking)
{
    const Person &p = jail.people[size_t(jail.bookings[size_t(booking)].person)];
    return p.last + ", " + p.first;
}

} // namespace

std::string narrate(DemoJail &jail, const Entry &e)
{
    const LogCodeDef &code = logCodes()[size_t(e.code)];
    const DormDef &dorm = dorms()[size_t(e.dorm)];
    const int inmate = e.kind == EntryKind::Watch ? jail.watches[size_t(e.watch)].booking
                                                  : e.links[0];
    std::vector<const char *> usable;
    for (const char *text : narratives(code.code)) {
        if (inmate >= 0 || !std::strstr(text, "%I"))
            usable.push_back(text);
    }
    const char *pattern = usable.empty() ? "Routine entry for %D."
                                         : usable[size_t(jail.random.below(int(usable.size())))];
    std::string cell;
    if (inmate >= 0 && jail.bookings[size_t(inmate)].cell >= 0)
        cell = jail.cells[size_t(jail.bookings[size_t(inmate)].cell)].number;
    else
        cell = jail.cells[size_t(jail.dormCells[size_t(e.dorm)][0])].number;

    std::string out;
    out.reserve(160);
    for (const char *p = pattern; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'I': out += inmateName(jail, inmate); break;
        case 'C': out += cell; break;
        case 'D': out += dorm.code; break;
        case 'N': out += std::to_string(e.runningCount); break;
        case 'M':
            out += std::to_string(watchTypes()[size_t(jail.watches[size_t(e.watch)].type)]
                                      .minutes);
            break;
        case 'A': out += jail.random.pick(conditionPhrases()); break;
        default: out += '%'; out += *p; break;
        }
    }
    return out;
}

} // namespace jl::admin::demo
