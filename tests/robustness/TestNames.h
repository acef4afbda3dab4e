#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

/** A GoogleTest case name from a table row's `name`: its letters and digits. */
template <typename Row>
std::string caseName (const ::testing::TestParamInfo<Row>& row)
{
    std::string name;
    for (const char* p = row.param.name; *p != 0; ++p)
        if (std::isalnum (static_cast<unsigned char> (*p)))
            name += *p;
    return name;
}
