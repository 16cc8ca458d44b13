// Test support: CSV text (RFC 4180) read back into rows of fields, for the
// export's tests to look at single columns. Strict: a quote inside an
// unquoted field, text after a closing quote, an unclosed quote or a record
// not ended by CR LF fails the test.
#ifndef TESSELINK_TESTING_CSV_TABLE_H_
#define TESSELINK_TESTING_CSV_TABLE_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tesselink::testing {

using CsvRow = std::vector<std::string>;

inline std::vector<CsvRow> parseCsv(std::string_view text) {
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '"') {
      for (++at;; ++at) {
        if (at >= text.size()) {
          ADD_FAILURE() << "an unclosed quote";
          return rows;
        }
        if (text[at] == '"' && at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          ++at;
        } else if (text[at] == '"') {
          ++at;
          break;
        } else {
          field += text[at];
        }
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
        if (text[at] == '"') ADD_FAILURE() << "a quote inside an unquoted field at byte " << at;
        field += text[at++];
      }
    }
    row.push_back(std::move(field));
    field.clear();
    if (at < text.size() && text[at] == ',') {
      ++at;
    } else if (text.substr(at, 2) == "\r\n") {
      rows.push_back(std::move(row));
      row.clear();
      at += 2;
    } else {
      ADD_FAILURE() << "a record not ended by CR LF at byte " << at;
      return rows;
    }
  }
  return rows;
}

// The rows after the header as maps from the header's column names.
inline std::vector<std::map<std::string, std::string>> csvRecords(std::string_view text) {
  const std::vector<CsvRow> rows = parseCsv(text);
  std::vector<std::map<std::string, std::string>> records;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r].size(), rows[0].size()) << "row " << r;
    std::map<std::string, std::string>& record = records.emplace_back();
    for (std::size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) record[rows[0][c]] = rows[r][c];
  }
  return records;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_CSV_TABLE_H_
