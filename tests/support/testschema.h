#pragma once

#include "db/schema/schemadef.h"

// A column for the small schemas tests build their own catalogues from.
inline jl::schema::Column column(const char *name, jl::schema::ColumnType type, int width = 0)
{
    jl::schema::Column c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.width = width;
    return c;
}
