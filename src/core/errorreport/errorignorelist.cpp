#include "errorignorelist.h"

#include <algorithm>

namespace jl::errorreport {

void ErrorIgnoreList::add(std::type_index type)
{
    if (!contains(type))
        m_types.push_back(type);
}

bool ErrorIgnoreList::contains(const std::exception &error) const
{
    return contains(std::type_index(typeid(error)));
}

bool ErrorIgnoreList::contains(std::type_index type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

} // namespace jl::errorreport
