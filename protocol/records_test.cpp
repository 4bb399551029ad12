/*
 * Drives the record layer's parse, write and document-tree functions with fixed JSON bodies and
 * checks what comes back. Tests of accepted bodies go through `MustParse`, which turns a refusal
 * into a test failure, and tests of refused bodies call `ParsePacket` directly to see the empty
 * result and the reason. Round trips lean on the records' defaulted `operator==`, so a member lost
 * on the way shows as a difference. The fullest cases share the fixture `full_packet.json`, whose
 * values some checks spell out, so fixture and checks must change together.
 */
#include "protocol/records.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace protocol {
namespace {

// Reads in binary mode so that the bytes reach the parser unchanged on every platform. The check
// is an EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns a string. A missing file therefore gives an empty text, which then fails
// again in `MustParse`.
std::string ReadTestData(const std::string& name) {
  std::ifstream in(std::string(PROTOCOL_TESTDATA_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "missing test data " << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// On a refused body this records the failure with the parser's reason and hands back an initial
// `Packet`, so the calling test keeps running. Callers that reach into an optional record use
// ASSERT first where a fixture might lack it.
Packet MustParse(std::string_view body) {
  std::string error;
  auto packet = ParsePacket(body, &error);
  EXPECT_TRUE(packet) << error << "\nbody: " << body;
  return packet.value_or(Packet{});
}

// Every member the fixture carries must be read and written back under the same name, so a misspelt
// field name shows as a difference between the two documents.
TEST(Records, FullAnswerReadsEveryMemberAndWritesItBack) {
  const std::string body = ReadTestData("full_packet.json");
  const Packet packet = MustParse(body);
  // Both sides are parsed before comparing, so spacing and member order in the fixture do not
  // matter. The fixture must hold no null and no unknown member, since neither is written back.
  EXPECT_EQ(nlohmann::json::parse(WritePacket(packet)), nlohmann::json::parse(body));

  // ASSERT ends the test here when the record is absent; going on would dereference an empty
  // optional.
  ASSERT_TRUE(packet.user_packet);
  EXPECT_EQ(packet.user_packet->coin, 5000000000);        // int64 beyond int32
  EXPECT_EQ(packet.user_packet->facebook_id, "_10_20_");  // underscores are the game's business
  ASSERT_TRUE(packet.theme_packet);
  ASSERT_EQ(packet.theme_packet->size(), 2u);
  EXPECT_EQ((*packet.theme_packet)[1].puzzle_size, -1);
  EXPECT_EQ((*packet.theme_packet)[1].unlock_level, "");
  ASSERT_TRUE(packet.quest_packet);
  EXPECT_EQ(packet.quest_packet->news, 2);
  ASSERT_TRUE(packet.event_packet && packet.event_packet->button_position);
  // Exact comparison of floats works because 1.5, -2, 0.5 and 1.25 have exact binary forms. A
  // fixture value such as 0.1 would need more care.
  EXPECT_EQ((*packet.event_packet->button_position)[0], (Position{1.5f, -2.f}));
  EXPECT_EQ(packet.event_packet->product_price, (std::vector<float>{0.5f, 1.25f}));
  ASSERT_TRUE(packet.news_packet);
  EXPECT_EQ(packet.news_packet->button_position, (Position{10.f, 20.f}));
  ASSERT_TRUE(packet.inbox_packet);
  EXPECT_EQ((*packet.inbox_packet)[0].message, "Hi \u2b50");
}

TEST(Records, WritingAndReadingGivesTheSameRecords) {
  Packet full = MustParse(ReadTestData("full_packet.json"));
  EXPECT_EQ(MustParse(WritePacket(full)), full);

  // Records sent with every member at its initial value, and a packet that sends nothing at all.
  Packet empty_records;
  empty_records.user_packet.emplace();
  empty_records.theme_packet.emplace(1);
  empty_records.product_packet.emplace(1);
  empty_records.puzzle_packet.emplace(1);
  empty_records.round_config_packet.emplace();
  empty_records.puzzle_reward_packet.emplace(1);
  empty_records.user_puzzle_packet.emplace(1);
  empty_records.user_card_packet.emplace(1);
  empty_records.reward_packet.emplace();
  empty_records.inbox_packet.emplace(1);
  // No count is given, so this is a list that was sent with no elements. It must come back as an
  // empty vector and not as an empty optional.
  empty_records.friend_packet.emplace();
  empty_records.quest_packet.emplace();
  // The quest record around this list keeps `news` at -1 and an empty reset date, the marks for
  // "not sent", and both must survive the round trip.
  empty_records.quest_packet->user_quest.emplace(1);
  empty_records.event_packet.emplace();
  empty_records.event_packet->button_position.emplace(2);
  empty_records.news_packet.emplace();
  empty_records.update_packet.emplace();
  EXPECT_EQ(MustParse(WritePacket(empty_records)), empty_records);
  EXPECT_EQ(MustParse(WritePacket(Packet{})), Packet{});
  // `result` is a plain number with no "not sent" state, so it is written even when nothing else
  // is.
  EXPECT_EQ(WritePacket(Packet{}), R"({"result":0})");

  // A stored text that is not UTF-8 is written with a replacement character instead of failing.
  Packet bad_text;
  bad_text.message = "ok\xff";
  EXPECT_EQ(MustParse(WritePacket(bad_text)).message, "ok\uFFFD");
}

// The writer puts out text directly; the document tree's dump is the reference it must match byte for
// byte (member order, numbers, escapes, broken UTF-8).
TEST(Records, WriterMatchesTheDocumentTreeByteForByte) {
  // The dump arguments ask for no line breaks or indentation (-1), leave non-ASCII characters
  // unescaped (false) and replace broken UTF-8. The default error handler would throw on the
  // broken texts below.
  auto tree = [](const Packet& p) {
    return ToJson(p).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  const Packet full = MustParse(ReadTestData("full_packet.json"));
  EXPECT_EQ(WritePacket(full), tree(full));

  Packet texts;
  // INT32_MIN is spelled as a subtraction because 2147483648 does not fit an int, so negating that
  // literal would give a wider type.
  texts.result = -2147483647 - 1;
  texts.user_packet.emplace();
  texts.user_packet->coin = INT64_MIN;
  texts.user_packet->exp = INT64_MAX;
  texts.event_packet.emplace();
  // The document tree holds fractions as double, so 0.1f appears as 0.10000000149011612 and 3.0f
  // as 3.0. The direct writer has to choose the same digits and the same exponent form.
  texts.event_packet->product_price = std::vector<float>{0.1f, 3.0f, -1e30f, 1e-7f, 0.0f};
  texts.inbox_packet.emplace();
  for (const char* text : {"", "plain", "quote\" back\\slash /", "tab\t nl\n cr\r ff\f bs\b nul-less\x01\x1f",
                           "del\x7f", "caf\xc3\xa9 \xe2\xad\x90 \xf0\x9f\x8e\xb2", "bad \xff tail",
                           "cut \xe2\xad", "overlong \xc0\xaf", "surrogate \xed\xa0\x80"}) {
    texts.message = text;
    EXPECT_EQ(WritePacket(texts), tree(texts)) << text;
    InboxData letter;
    letter.message = text;
    texts.inbox_packet->push_back(letter);
  }
  // A text joins the inbox only after its own pass was compared, so the last letter is first
  // covered here.
  EXPECT_EQ(WritePacket(texts), tree(texts));
}

TEST(Records, MissingOrNullMembersKeepTheirInitialValues) {
  for (const char* body : {R"({"result":1})",
                           R"({"result":1,"message":null,"user_packet":null,"theme_packet":null,
                               "quest_packet":null,"event_packet":null,"update_packet":null})"}) {
    // A member that is absent and one sent as null must give the same packet.
    const Packet packet = MustParse(body);
    EXPECT_EQ(packet.result, 1);
    EXPECT_FALSE(packet.message);
    EXPECT_FALSE(packet.user_packet);
    EXPECT_FALSE(packet.theme_packet);
    EXPECT_FALSE(packet.quest_packet);
    EXPECT_FALSE(packet.event_packet);
    EXPECT_FALSE(packet.update_packet);
  }
  const Packet packet = MustParse(
      R"({"user_packet":{"user_id":null,"user_code":null},"quest_packet":{"daily_reset_date":null},
          "news_packet":{"button_position":null,"target":null}})");
  EXPECT_EQ(packet.result, 0);
  // An optional compared with a plain record is unequal when empty, so this also proves that an
  // object full of nulls still counts as sent.
  EXPECT_EQ(packet.user_packet, UserData{});
  EXPECT_EQ(packet.quest_packet->news, -1);
  EXPECT_EQ(packet.quest_packet->daily_reset_date, "");
  EXPECT_FALSE(packet.quest_packet->user_quest);
  EXPECT_EQ(packet.news_packet, NewsData{});
}

TEST(Records, UrlAndStoreUrlArePresentOnlyWhenSentEvenEmpty) {
  struct Case {
    const char* body;
    bool url_present;
  };
  for (const Case& c : {Case{R"({"event_packet":{},"news_packet":{},"update_packet":{}})", false},
                        Case{R"({"event_packet":{"url":null},"news_packet":{"url":null},
                                 "update_packet":{"store_url":null}})",
                             false},
                        Case{R"({"event_packet":{"url":""},"news_packet":{"url":""},
                                 "update_packet":{"store_url":""}})",
                             true},
                        Case{R"({"event_packet":{"url":"u"},"news_packet":{"url":"u"},
                                 "update_packet":{"store_url":"u"}})",
                             true}}) {
    const Packet packet = MustParse(c.body);
    // An empty object still yields a record, so presence has to be read from `url`, or from
    // `store_url` for the version, and not from the outer optional.
    EXPECT_EQ(packet.event_packet->url.has_value(), c.url_present) << c.body;
    EXPECT_EQ(packet.news_packet->url.has_value(), c.url_present) << c.body;
    EXPECT_EQ(packet.update_packet->store_url.has_value(), c.url_present) << c.body;
    // The difference survives writing.
    EXPECT_EQ(MustParse(WritePacket(packet)), packet) << c.body;
  }
}

TEST(Records, UnknownMembersAreIgnored) {
  // Unknown members may hold values of any shape, nested ones included, and must not disturb the
  // known members beside them.
  const Packet packet = MustParse(
      R"({"result":2,"extra":[1,{"a":null}],"user_packet":{"user_id":5,"Level":9,"new_field":"x"},
          "theme_packet":[{"theme_id":3,"future":{"deep":[[]]}}]})");
  EXPECT_EQ(packet.result, 2);
  EXPECT_EQ(packet.user_packet->user_id, 5);
  EXPECT_EQ(packet.user_packet->level, 0);  // names match exactly, case included
  EXPECT_EQ((*packet.theme_packet)[0].theme_id, 3);
}

TEST(Records, WholeNumbersWrittenAsFractionsAreAccepted) {
  EXPECT_EQ(MustParse(R"({"result":1.0})").result, 1);
  EXPECT_EQ(MustParse(R"({"result":2e1})").result, 20);
  EXPECT_EQ(MustParse(R"({"result":-2147483648})").result, INT32_MIN);
  EXPECT_EQ(MustParse(R"({"user_packet":{"coin":-9223372036854775808}})").user_packet->coin, INT64_MIN);
  // This limit has no exact double: the nearest one is 2^63, one too high. Whole numbers must
  // therefore be read as integers, without a detour through floating point.
  EXPECT_EQ(MustParse(R"({"user_packet":{"coin":9223372036854775807}})").user_packet->coin, INT64_MAX);
}

TEST(Records, BodiesThatCannotFillAPacketFail) {
  // Bodies are refused for syntax, type, range or encoding. 9223372036854775808 is one above
  // INT64_MAX, -9.3e18 lies below INT64_MIN, and 1e39 fits a double but not a float, whose largest
  // value is about 3.4e38. Null is accepted for a member but not as an element of a list.
  for (const char* body : {"",
                           " ",
                           "[]",
                           "1",
                           "\"x\"",
                           "null",
                           "true",
                           "{",
                           R"({"result":1)",
                           R"({"result":1}x)",
                           R"({"result":1} {})",
                           R"({"result":"1"})",
                           R"({"result":true})",
                           R"({"result":1.5})",
                           R"({"result":2147483648})",
                           R"({"result":-2147483649})",
                           R"({"result":1e300})",
                           R"({"user_packet":{"coin":9223372036854775808}})",
                           R"({"user_packet":{"coin":1e19}})",
                           R"({"user_packet":{"coin":-9.3e18}})",
                           R"({"message":5})",
                           R"({"message":["a"]})",
                           R"({"user_packet":[]})",
                           R"({"user_packet":"x"})",
                           R"({"theme_packet":{}})",
                           R"({"theme_packet":[1]})",
                           R"({"theme_packet":[null]})",
                           R"({"theme_packet":[{"cost":"5"}]})",
                           R"({"event_packet":{"product_id":[1]}})",
                           R"({"event_packet":{"product_price":["1"]}})",
                           R"({"event_packet":{"product_price":[1e39]}})",
                           R"({"event_packet":{"button_text":[null]}})",
                           R"({"event_packet":{"button_position":[{"x":"1"}]}})",
                           R"({"news_packet":{"button_position":[]}})",
                           R"({"quest_packet":{"daily_reset_date":0}})",
                           R"({"quest_packet":{"user_quest":{}}})",
                           R"({"update_packet":{"store_url":false}})",
                           "{\"message\":\"\xff\"}",
                           "{\"message\":\"\xc3\"}",
                           R"({"message":"\ud800"})",
                           "{\"result\":1,}",
                           "{'result':1}",
                           "{\"result\":01}",
                           "{\"result\":NaN}",
                           "{\"message\":\"a\nb\"}",
                           "{/*c*/\"result\":1}"}) {
    // Declared inside the loop so that each body must supply its own reason; a text left from an
    // earlier body would hide a silent failure.
    std::string error;
    EXPECT_FALSE(ParsePacket(body, &error)) << body;
    EXPECT_FALSE(error.empty()) << body;
  }
}

TEST(Records, ErrorsNameTheMemberAtFault) {
  std::string error;
  ASSERT_FALSE(ParsePacket(R"({"theme_packet":[{},{"cost":"5"}]})", &error));
  // The index counts from zero, and the valid first element shows that the path names the element
  // at fault. Only the path is searched for, leaving the rest of the wording free.
  EXPECT_NE(error.find("theme_packet[1].cost"), std::string::npos) << error;
}

TEST(Records, DepthAndSizeAreBounded) {
  // The outer object is a level too, so `nested(63)` reaches depth 64 and passes, while
  // `nested(64)` reaches 65 and fails.
  auto nested = [](int depth) {
    return R"({"result":1,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  EXPECT_TRUE(ParsePacket(nested(MAX_JSON_DEPTH - 1)));
  EXPECT_FALSE(ParsePacket(nested(MAX_JSON_DEPTH)));
  // This body is about 2 MB, so it breaks the size limit as well as the depth limit.
  EXPECT_FALSE(ParsePacket(nested(1000000)));

  // Just inside and just outside the limits on size and on the count of values.
  std::string error;
  const std::string fill = R"({"message":")";
  // The opening takes 12 bytes and the closing quote and brace 2, so 1048576 - 14 = 1048562
  // letters fill the limit exactly. The next line adds one more.
  EXPECT_TRUE(ParsePacket(fill + std::string(MAX_BODY_BYTES - fill.size() - 2, 'a') + "\"}"));
  EXPECT_FALSE(ParsePacket(fill + std::string(MAX_BODY_BYTES - fill.size() - 1, 'a') + "\"}", &error));
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
  auto values = [](size_t count) {  // the outer object, the array and count - 2 numbers
    std::string body = R"({"x":[)";
    // Writing the bound as `i + 2 < count` avoids unsigned wrap-around for counts below 2. A count
    // of 4 gives {"x":[0,0]}. At the limit the body is only about 200 KB, so the count of values
    // decides and not the size.
    for (size_t i = 0; i + 2 < count; ++i) body += i ? ",0" : "0";
    return body + "]}";
  };
  EXPECT_TRUE(ParsePacket(values(MAX_JSON_VALUES)));
  EXPECT_FALSE(ParsePacket(values(MAX_JSON_VALUES + 1), &error));
  EXPECT_NE(error.find("values"), std::string::npos) << error;
  // A 10 MB body (the size a broken proxy might hand over) is refused before it is parsed.
  EXPECT_FALSE(ParsePacket(std::string(10 * 1024 * 1024, '['), &error));
}

TEST(UserData, GetUserName) {
  struct Case {
    Text facebook_id, facebook_name, apple_id, apple_name, user_code;
    std::string expected;
  };
  // A non-empty Facebook id wins over an Apple id, and its name is shown as it is, even when
  // unset, which gives an empty text. An empty id counts as none, so the name "Ana" in the second
  // row is ignored. Without an id the result is GUEST_ plus the last five characters of the user
  // code in capitals: x7k2abcde gives ABCDE. An Apple account lacking a name gets A_ with the same
  // ending, and a shorter code is used whole, so ab gives A_AB.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "x7k2abcde", "GUEST_ABCDE"},
      {"", "Ana", "", "", "q1w2e3r4t", "GUEST_E3R4T"},
      {"123", "Ana", "apl", "Apple Ana", "q1w2e3r4t", "Ana"},
      {"123", std::nullopt, std::nullopt, std::nullopt, "q1w2e3r4t", ""},
      {"", std::nullopt, "apl", "Apple Ana", "q1w2e3r4t", "Apple Ana"},
      {std::nullopt, std::nullopt, "apl", "", "zzzzzmn0pq", "A_MN0PQ"},
      {std::nullopt, std::nullopt, "apl", std::nullopt, "ab", "A_AB"},
  };
  for (const Case& c : cases) {
    UserData user;
    user.facebook_id = c.facebook_id;
    user.facebook_name = c.facebook_name;
    user.apple_id = c.apple_id;
    user.apple_name = c.apple_name;
    user.user_code = c.user_code;
    EXPECT_EQ(user.GetUserName(), c.expected) << c.user_code.value_or("");
  }
}

TEST(UserData, SetPowerupsFollowsPowerupOrderAndCountSums) {
  UserData user = *MustParse(ReadTestData("full_packet.json")).user_packet;
  // The count sums the `powerups` vector and not the ten fields, so it stays 0 until `SetPowerups`
  // has run, although the fixture's fields are filled.
  EXPECT_EQ(user.CountPowerups(), 0);
  user.SetPowerups();
  // The fixture gives the fields the distinct values 1 to 10 in order, so two swapped fields would
  // show here. Their sum is 55.
  EXPECT_EQ(user.powerups, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(user.CountPowerups(), 55);

  UserData zero;
  zero.SetPowerups();
  // Zero counts keep their slots, so a position in the vector stands for the same power-up in
  // every account.
  EXPECT_EQ(zero.powerups.size(), 10u);
  EXPECT_EQ(zero.CountPowerups(), 0);
}

}  // namespace
}  // namespace protocol
