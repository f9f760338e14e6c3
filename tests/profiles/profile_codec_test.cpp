/*
 * Pins down the JSON form of the saved profiles in both directions. encodeProfiles is compared
 * byte for byte, and its output is fed back to decodeProfiles to show that nothing is lost. A
 * table of hand-written documents then separates input that is refused as a whole from input where
 * just one field falls back to its empty value. The last tests repeat this with very deep, very
 * long and very large input.
 */
#include "profiles/profile_codec.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/conn_config.hpp"
#include "profiles/profile_edits.hpp"

namespace skarvell {
namespace {

savedProfile profile(std::string name, std::string protocol, std::string host, std::int64_t port,
                     std::string user) {
  return savedProfile{std::move(name), std::move(protocol), std::move(host), port, std::move(user)};
}

// An empty name leaves its member out, while an empty user is still written as "". The text ends
// at the closing bracket with no line break after it, and an empty list stays on one line.
TEST(ProfileCodec, WritesTheFileLayoutExactly) {
  const std::vector<savedProfile> list = {
      profile("web", "SSH", "10.0.0.5", 22, "admin"),
      profile("", "Console", "COM3", 115200, ""),
  };
  EXPECT_EQ(encodeProfiles(list),
            "[\n"
            "  {\n"
            "    \"name\": \"web\",\n"
            "    \"protocol\": \"SSH\",\n"
            "    \"host\": \"10.0.0.5\",\n"
            "    \"port\": 22,\n"
            "    \"user\": \"admin\"\n"
            "  },\n"
            "  {\n"
            "    \"protocol\": \"Console\",\n"
            "    \"host\": \"COM3\",\n"
            "    \"port\": 115200,\n"
            "    \"user\": \"\"\n"
            "  }\n"
            "]");
  EXPECT_EQ(encodeProfiles({}), "[]");
}

struct EscapeCase {
  const char* text;
  const char* written;  // the JSON string as written, quotes included
};

TEST(ProfileCodec, EscapesInStrings) {
  const EscapeCase cases[] = {
      {"a<b>&c", "\"a\\u003cb\\u003e\\u0026c\""},
      {"x\u2028y\u2029z", "\"x\\u2028y\\u2029z\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // U+2027 and U+202A stand beside the separators and stay as they are.
      {"\xe2\x80\xa7\xe2\x80\xaa", "\"\xe2\x80\xa7\xe2\x80\xaa\""},
      // Bytes that are not UTF-8 (a lone byte, a cut sequence, a surrogate).
      {"a\xff" "b\xe2\x82" "c\xed\xa0\x80", "\"a\\ufffdb\\ufffd\\ufffdc\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& c : cases) {
    const std::string out = encodeProfiles({profile(c.text, "SSH", "h", 1, "")});
    // The indent, the trailing comma and the line break are part of the match, so the whole line
    // must be right and not just the escaped text.
    const std::string line = std::string("    \"name\": ") + c.written + ",\n";
    EXPECT_NE(out.find(line), std::string::npos) << "for " << c.written << " got\n" << out;
    // Whatever was written reads back; valid text reads back unchanged.
    const DecodedProfiles back = decodeProfiles(out);
    ASSERT_TRUE(back.decoded) << c.written;
    // Guards list[0] below. A failed ASSERT leaves the test, so the cases after it do not run.
    ASSERT_EQ(back.list.size(), 1u);
    if (std::string(c.written).find("\\ufffd") == std::string::npos) {
      EXPECT_EQ(back.list[0].Name, c.text);
    }
  }
}

TEST(ProfileCodec, RoundTrips) {
  // Covers an entry with every field empty, text beyond ASCII, both ends of the 64-bit port range
  // and a line break inside a user. The codec keeps a protocol such as Gopher as plain text and
  // does not judge it.
  const std::vector<savedProfile> list = {
      profile("", "", "", 0, ""),
      profile("Büro & <lab>", "Telnet", "fe80::1%eth0", 23, "root"),
      profile("min", "FTP", "ftp.example.org", std::numeric_limits<std::int64_t>::min(), "anon"),
      profile("max", "Gopher", "x", std::numeric_limits<std::int64_t>::max(), "u\nv"),
  };
  const DecodedProfiles back = decodeProfiles(encodeProfiles(list));
  EXPECT_TRUE(back.decoded);
  EXPECT_EQ(back.list, list);
  // An unnamed profile is written without the name member.
  EXPECT_EQ(encodeProfiles({list[0]}).find("name"), std::string::npos);
}

TEST(ProfileCodec, PasswordNeverReachesTheFile) {
  // The form carries a password, but profileFromForm has to drop it before the encoder sees the
  // profile.
  ConnConfig form{"FTP", "files.lan", 21, "anna", "s3cret-pw", 80, 24};
  const std::string out = encodeProfiles({profileFromForm(form, " nas ")});
  EXPECT_EQ(out.find("s3cret-pw"), std::string::npos);
  // Without its first letter the word matches both "password" and "Password", so a member of
  // either spelling would be found.
  EXPECT_EQ(out.find("assword"), std::string::npos);
  EXPECT_NE(out.find("\"name\": \"nas\""), std::string::npos);
}

struct ReadCase {
  const char* name;
  std::string json;
  // False means the whole document is refused. In this table the expected list is then empty, even
  // where complete entries came before the error, as in TrailingGarbage.
  bool decoded;
  std::vector<savedProfile> list;
};

class ProfileReading : public ::testing::TestWithParam<ReadCase> {};
// Test names and failure reports show the case by its name, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ProfileReading, FollowsTheReadingRules) {
  const ReadCase& c = GetParam();
  const DecodedProfiles got = decodeProfiles(c.json);
  EXPECT_EQ(got.decoded, c.decoded);
  EXPECT_EQ(got.list, c.list);
}

// What several differently written documents must all load as, so the cases differ only in their
// JSON.
const savedProfile full = profile("n", "SSH", "h", 22, "u");

// A value of the wrong type leaves its field untouched: "user":"x" followed by "user":5 keeps x,
// while "host":"a" followed by "HOST":"b" gives b. A port must be written as a 64-bit integer: 1e3
// loads as 0, and so does 9223372036854775808, one above the maximum, but 1e999 fits no double and
// refuses the document. An element that is not an object still takes a place as an empty profile,
// so five elements give five entries. Syntax errors, invalid UTF-8 and a top level that is not an
// array refuse everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReading,
    ::testing::Values(
        ReadCase{"KeysInAnyCase",
                 R"([{"NAME":"n","Protocol":"SSH","hOsT":"h","PORT":22,"User":"u"}])", true, {full}},
        ReadCase{"UnknownKeysIgnored",
                 R"([{"name":"n","password":"pw","x":{"host":"no"},"protocol":"SSH","host":"h",)"
                 R"("port":22,"user":"u","list":[1,{"user":"no"}]}])",
                 true, {full}},
        ReadCase{"StringPortLoadsAsZero",
                 R"([{"name":"a","protocol":"SSH","host":"h","port":"22","user":"u"},)"
                 R"({"name":"n","protocol":"SSH","host":"h","port":22,"user":"u"}])",
                 true, {profile("a", "SSH", "h", 0, "u"), full}},
        ReadCase{"WrongTypesLeaveOnlyTheirField",
                 R"([{"name":null,"protocol":["SSH"],"host":5,"port":22,"user":{"a":"b"}},)"
                 R"({"name":true,"protocol":"SSH","host":"h","port":null,"user":"u"}])",
                 true, {profile("", "", "", 22, ""), profile("", "SSH", "h", 0, "u")}},
        ReadCase{"PortsThatAreNot64BitIntegers",
                 R"([{"port":22.5},{"port":1e3},{"port":9223372036854775808},)"
                 R"({"port":-9223372036854775808},{"port":9223372036854775807},{"port":-0}])",
                 true,
                 {profile("", "", "", 0, ""), profile("", "", "", 0, ""), profile("", "", "", 0, ""),
                  profile("", "", "", std::numeric_limits<std::int64_t>::min(), ""),
                  profile("", "", "", std::numeric_limits<std::int64_t>::max(), ""),
                  profile("", "", "", 0, "")}},
        ReadCase{"MissingKeysStayEmpty", R"([{"host":"h"}])", true, {profile("", "", "h", 0, "")}},
        ReadCase{"ElementsThatAreNotObjects", R"([1,null,"x",[{"host":"no"}],{"host":"h"}])", true,
                 {savedProfile{}, savedProfile{}, savedProfile{}, savedProfile{},
                  profile("", "", "h", 0, "")}},
        ReadCase{"RepeatedKeyLastValueWins", R"([{"host":"a","HOST":"b","user":"x","user":5}])", true,
                 {profile("", "", "b", 0, "x")}},
        ReadCase{"EscapedTextDecoded", R"([{"name":"\u0026\u00e9\ud83d\ude00"}])", true,
                 {profile("&\xc3\xa9\xf0\x9f\x98\x80", "", "", 0, "")}},
        ReadCase{"EmptyArray", " [ ] \n", true, {}},
        ReadCase{"ByteOrderMarkAccepted", "\xef\xbb\xbf[{\"host\":\"h\"}]", true,
                 {profile("", "", "h", 0, "")}},
        ReadCase{"TopLevelObject", R"({"name":"n","protocol":"SSH","host":"h","port":22})", false, {}},
        ReadCase{"TopLevelNull", "null", false, {}},
        ReadCase{"TopLevelString", R"("[]")", false, {}},
        ReadCase{"EmptyFile", "", false, {}},
        ReadCase{"OnlyBlanks", " \r\n\t", false, {}},
        ReadCase{"Truncated", R"([{"name":"n","protocol":"SSH","host":"h")", false, {}},
        ReadCase{"TrailingGarbage", R"([{"host":"h"}] x)", false, {}},
        ReadCase{"TwoDocuments", R"([{"host":"h"}][])", false, {}},
        ReadCase{"Comment", "[/* c */{\"host\":\"h\"}]", false, {}},
        ReadCase{"TrailingComma", R"([{"host":"h"},])", false, {}},
        ReadCase{"InvalidUtf8InString", "[{\"host\":\"h\xff\"}]", false, {}},
        ReadCase{"RawControlInString", "[{\"host\":\"a\nb\"}]", false, {}},
        ReadCase{"LoneSurrogateEscape", R"([{"host":"\ud800"}])", false, {}},
        ReadCase{"NumberOverflow", R"([{"port":1e999}])", false, {}}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return p.param.name; });

TEST(ProfileCodec, DeepNestingDoesNotCrash) {
  // Deep enough that a decoder calling itself once per level would risk running out of stack.
  const std::size_t depth = 200000;
  // Unclosed: invalid.
  EXPECT_FALSE(decodeProfiles(std::string(depth, '[')).decoded);
  // Closed: one element that is not an object.
  const DecodedProfiles closed = decodeProfiles(std::string(depth, '[') + std::string(depth, ']'));
  EXPECT_TRUE(closed.decoded);
  EXPECT_EQ(closed.list.size(), 1u);
  // Deep inside a member: that field is skipped, the rest of the object loads.
  std::string member;
  // Builds {"a":{"a": and so on, 200000 levels deep, around a single 1; the next line closes every
  // level.
  for (std::size_t i = 0; i < depth; ++i) member += "{\"a\":";
  member += "1" + std::string(depth, '}');
  // The first host is the nested object and is skipped as a wrong type; the later HOST then fills
  // the field with h. This shows that the decoder finds its way back to the right level after
  // skipping.
  const DecodedProfiles inner =
      decodeProfiles(R"([{"host":)" + member + R"(,"user":"u","HOST":"h"}])");
  EXPECT_TRUE(inner.decoded);
  EXPECT_EQ(inner.list, std::vector<savedProfile>{profile("", "", "h", 0, "u")});
}

TEST(ProfileCodec, ReadsEveryEntryOfALongFile) {
  std::vector<savedProfile> list;
  // Host and port both follow i, from h0 with port 0 to h599 with port 599, so a lost, doubled or
  // swapped entry breaks the comparison.
  for (int i = 0; i < 600; ++i) list.push_back(profile("", "SSH", "h" + std::to_string(i), i, ""));
  const DecodedProfiles back = decodeProfiles(encodeProfiles(list));
  ASSERT_EQ(back.list.size(), 600u);  // the 500 limit is applied by loadProfiles
  EXPECT_EQ(back.list, list);
}

// Large input must neither crash nor hold up the start for long; the time is
// printed, not checked.
TEST(ProfileCodec, HugeInputs) {
  // 10 times 2 to the 20th, which is 10,485,760 bytes.
  const std::size_t size = 10u << 20;
  std::string many = "[";
  while (many.size() < size)
    many += R"({"name":"n","protocol":"SSH","host":"host.example.org","port":22,"user":"u"},)";
  // Every entry was added with a comma after it; turning the last comma into the bracket closes
  // the array and avoids a trailing comma, which would be refused.
  many.back() = ']';
  std::string longText = R"([{"host":")" + std::string(size, 'a') + R"("}])";
  // The outer brackets hold a single element, itself nested 5,242,880 levels deep, so this decodes
  // to one empty profile.
  std::string deepArray = "[" + std::string(size / 2, '[') + std::string(size / 2, ']') + "]";
  struct Input {
    const char* name;
    // Pointers avoid copying the large strings, and their addresses tell the inputs apart in the
    // loop.
    const std::string* bytes;
  } inputs[] = {{"many profiles", &many}, {"one long host", &longText}, {"deep arrays", &deepArray}};
  // Stays 0 if the long host fails to decode or gives no entry, so the comparison after the loop
  // fails then too.
  std::size_t longHost = 0;
  for (const auto& in : inputs) {
    const auto start = std::chrono::steady_clock::now();
    const DecodedProfiles got = decodeProfiles(*in.bytes);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("decoding %.1f MB (%s): %.0f ms, %zu profiles\n",
                static_cast<double>(in.bytes->size()) / 1e6, in.name, ms, got.list.size());
    EXPECT_TRUE(got.decoded) << in.name;
    if (in.bytes == &longText && !got.list.empty()) longHost = got.list[0].Host.size();
  }
  EXPECT_EQ(longHost, size);
  // The first 1,048,576 bytes stop long before the closing bracket, so a large cut-off file must
  // be refused although it begins with many complete entries.
  EXPECT_FALSE(decodeProfiles(std::string_view(many).substr(0, 1u << 20)).decoded);
}

}  // namespace
}  // namespace skarvell
