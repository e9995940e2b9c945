#include "core/zuxmls.h"
