#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace zv::test
{
/** A number as a piece of a test case's name, which may hold only letters, digits and underscores:
    0.25 gives "0p25", -3 "Minus3", 3e9 "3e9" and 1.5e-5 "1p5eMinus5". Six significant digits. */
inline std::string numberName (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);

    std::string name;
    bool inExponent = false;

    for (const char* c = text; *c != 0; ++c)
    {
        if (*c == '-')
            name += "Minus";
        else if (*c == '.')
            name += 'p';
        else if (*c == 'e')
        {
            name += 'e';
            inExponent = true;
        }
        else if (*c == '0' && inExponent && (name.back() == 'e' || name.back() == 's'))
            continue; // "e+09" -> "e9", "e-05" -> "eMinus5"
        else if (*c != '+')
            name += *c;
    }

    return name;
}

/** A control's value in 0..1 as a whole percentage where it is one: 0.7 gives "70", 0.025 "2p5". */
inline std::string percentName (double fraction)
{
    return numberName (std::round (fraction * 1.0e4) / 100.0);
}
/** The name of a case that maps one number to another (members in and out): "0p5_to_0p45454". */
template <typename Case>
std::string inToOutName (const ::testing::TestParamInfo<Case>& info)
{
    return numberName (info.param.in) + "_to_" + numberName (info.param.out);
}

/** Names the cases of a parameterised suite after their `name` member (a text naming the case). */
struct CaseName
{
    template <typename Case>
    std::string operator() (const ::testing::TestParamInfo<Case>& testInfo) const
    {
        return testInfo.param.name;
    }
};
} // namespace zv::test
