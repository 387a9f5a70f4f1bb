// tree_bytes.h - the fuzz targets' name for the binary-form helper the tests
// share; TreeBytes itself is in tests/common/binary_form.h.
#pragma once

#include "tests/common/binary_form.h"
