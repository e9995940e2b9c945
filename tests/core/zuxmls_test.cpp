#include <gtest/gtest.h>

#include "core/zuxmls.h"
