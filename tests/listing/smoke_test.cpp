/*
 * Checks one short path's file-name line, byte for byte.
 */
#include <gtest/gtest.h>

#include "format.h"

// The second CR LF makes the empty line after the name.
TEST(Smoke, FileNameLine) { EXPECT_EQ(listing::file_name_line("a"), "File name=a\r\n\r\n"); }
