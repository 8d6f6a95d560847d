// The CSV reader alone: records with the line they start on and their
// fields, quotes by RFC 4180, and the first fault in a record's quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv.h"

namespace {

struct Leido {
  int64_t linea;
  std::vector<std::string> campos;
  std::string falta;  // "<field>: what", empty for none
};

std::vector<Leido> Todo(const std::string& texto) {
  std::vector<Leido> v;
  csv::Lector l = csv::Lee(texto);
  csv::Registro r;
  while (csv::Siguiente(l, &r))
    v.push_back(
        {r.linea, r.campos, r.falta ? std::to_string(r.falta->campo) + ": " + r.falta->que : ""});
  return v;
}

TEST(Csv, RecordsWithTheLineTheyStartOn) {
  const auto v = Todo(
      "\xEF\xBB\xBF"
      "a,b\r\n\r\n\n1,\"x\r\ny\",\"q\"\"\"\n,,\n\"last\"");
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0].linea, 1);
  EXPECT_EQ(v[0].campos, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(v[1].linea, 4);  // after two empty lines
  EXPECT_EQ(v[1].campos, (std::vector<std::string>{"1", "x\r\ny", "q\""}));
  EXPECT_EQ(v[2].linea, 6);  // the quoted line break counts
  EXPECT_EQ(v[2].campos, (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(v[3].linea, 7);
  EXPECT_EQ(v[3].campos, (std::vector<std::string>{"last"}));
  for (const Leido& l : v) EXPECT_EQ(l.falta, "");
}

TEST(Csv, ALoneCarriageReturnStaysInItsField) {
  const auto v = Todo("a\rb,c\r");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].campos, (std::vector<std::string>{"a\rb", "c\r"}));
}

TEST(Csv, NothingButEmptyLinesHoldsNoRecord) {
  for (const char* t : {"", "\n\r\n", "\xEF\xBB\xBF"}) EXPECT_TRUE(Todo(t).empty()) << t;
}

TEST(Csv, TheFirstFaultInARecordsQuotesIsItsOwn) {
  struct Caso {
    const char* texto;
    std::string falta;
    size_t campos;
  } casos[] = {
      {"a,\"b\"c,d\n", "1: text after the closing quote", 2},
      {"a,b\"c,\"d\"x\n", "1: a quote inside a field that does not start with one", 3},
      {"a,\"b\nc\n", "1: the quote opened on line 1 is never closed", 2},
      {"\n\"x\",\"y", "1: the quote opened on line 2 is never closed", 2},
  };
  for (const Caso& c : casos) {
    const auto v = Todo(c.texto);
    ASSERT_EQ(v.size(), 1u) << c.texto;
    EXPECT_EQ(v[0].falta, c.falta) << c.texto;
    EXPECT_EQ(v[0].campos.size(), c.campos) << c.texto;
  }
  // A fault belongs to its record alone; the next one is read as it is.
  const auto v = Todo("\"a\"b\n\"c\"\n");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0].falta, "");
  EXPECT_EQ(v[1].falta, "");
  EXPECT_EQ(v[1].campos, (std::vector<std::string>{"c"}));
  EXPECT_EQ(v[1].linea, 2);
}

}  // namespace
