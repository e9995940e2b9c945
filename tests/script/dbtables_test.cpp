#include <gtest/gtest.h>

#include "script/dbs/dbtables.h"
