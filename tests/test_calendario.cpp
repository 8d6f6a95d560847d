// The days of each month, leap years by the Gregorian rule.
#include <gtest/gtest.h>

#include "dos/calendario.h"

namespace {

TEST(Calendario, LeapYearsByTheGregorianRule) {
  for (int a : {1996, 2000, 2024, 2400}) EXPECT_TRUE(dos::Bisiesto(a)) << a;
  for (int a : {1900, 1997, 2100, 2023}) EXPECT_FALSE(dos::Bisiesto(a)) << a;
}

TEST(Calendario, DaysOfEachMonthFebruaryByTheYear) {
  const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(dos::DiasDelMes(m, 2023), dias[m - 1]) << m;
  EXPECT_EQ(dos::DiasDelMes(2, 1996), 29);
  EXPECT_EQ(dos::DiasDelMes(2, 1900), 28);
  EXPECT_EQ(dos::DiasDelMes(2, 2000), 29);
  EXPECT_EQ(dos::DiasDelMes(2, -1), 29);  // a year not known may be a leap one
  EXPECT_EQ(dos::DiasDelMes(3, -1), 31);
}

}  // namespace
