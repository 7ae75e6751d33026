#include "fx_support.h"
