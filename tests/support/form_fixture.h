// Form-level tests on the headless screen: every test starts and ends with
// the form module as the program starts it (FormReset, then the key reader
// FormUnitInit sets), so that no setting, binding or picture rule a test
// changes reaches the next one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "form/form.h"

// FormDefaultOptions as the program starts: OptTrimBlanks, OptExitAtEnd,
// OptExitAtStart and OptInsertPushOut.
constexpr std::uint16_t kStartOptions = 0x0268;

class FormModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormModule(); }
  void TearDown() override { ResetFormModule(); }

  static void ResetFormModule() {
    FormReset();
    FormUnitInit();
  }
};
