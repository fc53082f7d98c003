#pragma once

#include "pyravin_core/platform/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Pyravin::FormNotes
{

/**
    Says in the test's output that part of it is not run here, or runs otherwise than on the processor
    that wrote its reference: "[   NOTE   ] Suite.Test: text". A test that compares several instruction-set
    forms runs the forms this processor has and notes the ones it skips; one whose every form is missing
    skips itself with GTEST_SKIP().
*/
inline void note(const std::string& text)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("[   NOTE   ] %s.%s: %s\n", test ? test->test_suite_name() : "", test ? test->name() : "",
                text.c_str());
    std::fflush(stdout);
}

/** Notes that the form named is not run: the processor lacks AVX-512VL, or else this build has no such
    form. */
inline void noteAvx512FormNotRun(const std::string& form)
{
    note(form + " not run: " +
         (ProcessorFeatures::hasAvx512VL() ? "this build has no AVX-512 form"
                                           : "this processor has no AVX-512VL"));
}

/** Notes that the form named is not run: the processor lacks AVX2. */
inline void noteAvx2FormNotRun(const std::string& form)
{
    note(form + " not run: this processor has no AVX2");
}

} // namespace Pyravin::FormNotes
