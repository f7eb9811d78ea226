#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zv::test
{
/** The case name of a table row that carries its own (a member "name" that is a valid test name). */
template <typename Case>
std::string rowName (const ::testing::TestParamInfo<Case>& row)
{
    return std::string (row.param.name);
}
} // namespace zv::test
