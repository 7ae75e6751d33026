#include <gtest/gtest.h>
#include "prl_public.h"
TEST(GlSupport, Placeholder) { EXPECT_EQ(1, 1); }
