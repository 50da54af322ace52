#pragma once
// Names of parameterised test cases that read well and are the same in
// every build: by default a parameter without a printer shows as its raw
// bytes, pointers included, which differ from run to run.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// The case's index, then text with every run of characters other than
// ASCII letters and digits as one '_', cut to 48 characters. The index
// keeps names unique where texts alike.
inline std::string OzmParamName(size_t index, const std::string& text)
{
    std::string name = std::to_string(index);
    bool gap = true;
    for (char c : text)
    {
        if (name.size() >= 48) break;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter)
        {
            if (gap) name += '_';
            name += c;
        }
        gap = !letter;
    }
    return name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P: the parameter as its
// PrintTo shows it.
struct OzmPrintedParamName
{
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& test) const
    {
        return OzmParamName(test.index, ::testing::PrintToString(test.param));
    }
};
