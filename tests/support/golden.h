// Golden files: outputs kept in tests/golden/ and compared exactly, since nothing the
// system draws or prints has noise in it.
//
// A golden that differs, or that is missing, gets the output written beside it as
// NAME-ACTUAL.EXT ("chart_printout_HPL.prn" gets "chart_printout_HPL-ACTUAL.prn"), and the
// failure names that file: look at it, and commit it as the golden once it is right.
// A missing golden is a failure until then.  A match removes an -ACTUAL file an earlier
// run left.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The tests/golden/ folder of the source tree, with its closing slash.
std::string golden_folder();

// The -ACTUAL name of a golden file: "-ACTUAL" before its extension.
std::string actual_name(const std::string& name);

// Bytes compared with golden file name (with its extension) in folder.
::testing::AssertionResult matches_golden(const std::string& name, const std::string& actual,
                                          const std::string& folder = golden_folder());

// The PNG picture at png_path compared with golden picture name by its size and pixels,
// not its bytes (the encoder's choices are not what is tested).  On a difference the
// picture file itself is copied beside the golden.
::testing::AssertionResult picture_matches_golden(const std::string& name, const std::string& png_path,
                                                  const std::string& folder = golden_folder());
