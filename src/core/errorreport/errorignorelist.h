#pragma once

#include "db/errors.h"

#include <exception>
#include <typeindex>
#include <vector>

namespace jl::errorreport {

// Error classes shown as plain messages instead of reports. The exact class
// counts: a subclass of a listed class is reported.
class ErrorIgnoreList
{
public:
    template<class E>
    void add()
    {
        add(std::type_index(typeid(E)));
    }
    void add(std::type_index type);

    bool contains(const std::exception &error) const;
    bool contains(std::type_index type) const;

private:
    std::vector<std::type_index> m_types;
};

} // namespace jl::errorreport
