// The export's own JSON writer, read back by nlohmann-json: escapes, the
// code page's texts, and the commas between members and elements.
#include "export/json_writer.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"

namespace tesselink {
namespace {

using nlohmann::json;

TEST(JsonWriter, EscapesQuotesBackslashesAndControlBytesOnly) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"", ""},
      {"Ana Lima", "Ana Lima"},
      {"12\" ruler", "12\\\" ruler"},
      {"C:\\STORE", "C:\\\\STORE"},
      {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {std::string(1, '\0'), "\\u0000"},
      {"\x01\x1b\x1f", "\\u0001\\u001b\\u001f"},
      {"\x7f", "\x7f"},                                        // not a control character to JSON
      {"Zo\xC3\xAB \xE2\x98\xBA", "Zo\xC3\xAB \xE2\x98\xBA"},  // UTF-8 as it is
      {"/", "/"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendJsonEscaped(out, c.text);
    EXPECT_EQ(out, "x" + c.written) << c.text;
    EXPECT_EQ(json::parse("\"" + c.written + "\""), c.text) << c.text;
  }
  // Every byte below 0x20 reads back as itself.
  for (int byte = 0; byte < 0x20; ++byte) {
    std::string out;
    appendJsonEscaped(out, std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(json::parse("\"" + out + "\"").get<std::string>(), std::string(1, static_cast<char>(byte))) << byte;
  }
}

// A code page text gives what its UTF-8 gives, escaped, for every byte.
TEST(JsonWriter, CodePageTextsAreTheirUtf8Escaped) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text = "a" + std::string(1, static_cast<char>(byte)) + "b";
    std::string fromTable;
    appendJsonCp437(fromTable, text);
    std::string fromUtf8;
    appendJsonEscaped(fromUtf8, cp437ToUtf8(text));
    EXPECT_EQ(fromTable, fromUtf8) << byte;
    EXPECT_EQ(json::parse("\"" + fromTable + "\"").get<std::string>(), cp437ToUtf8(text)) << byte;
  }
}

TEST(JsonWriter, PutsTheCommasBetweenMembersAndElements) {
  std::string fragment;
  {
    JsonWriter members(fragment);
    members.key("b");
    members.number(-2);
    members.key("c");
    members.null();
  }
  EXPECT_EQ(fragment, "\"b\":-2,\"c\":null");

  std::string out;
  JsonWriter writer(out);
  writer.beginObject();
  writer.key("a");
  writer.beginArray();
  writer.endArray();
  writer.members(fragment);
  writer.members("");
  writer.key("d");
  writer.beginArray();
  writer.number(1);
  writer.beginObject();
  writer.endObject();
  writer.string("x\"y");
  writer.cp437String("\x89");
  writer.beginArray();
  writer.number(INT64_MIN);
  writer.endArray();
  writer.endArray();
  writer.key("e");
  writer.beginObject();
  writer.key("f");
  writer.string("");
  writer.endObject();
  writer.endObject();
  EXPECT_EQ(out,
            "{\"a\":[],\"b\":-2,\"c\":null,\"d\":[1,{},\"x\\\"y\",\"\xC3\xAB\",[-9223372036854775808]],"
            "\"e\":{\"f\":\"\"}}");
  EXPECT_EQ(json::parse(out)["d"][3], "\xC3\xAB");
}

}  // namespace
}  // namespace tesselink
