// Feeds the hostile-input corpus (testdata/bad) to every parser of outside input. Files named "n_*"
// cannot fill a Packet and must be refused; "i_*" may go either way. None may crash (the asan build
// runs this too).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "protocol/records.h"
#include "protocol/requests.h"
#include "protocol/security_network.h"

namespace protocol {
namespace {

struct CorpusFile {
  std::string name;
  std::string body;
};

std::vector<CorpusFile> Corpus() {
  std::vector<CorpusFile> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(PROTOCOL_TESTDATA_DIR) + "/bad")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    files.push_back({entry.path().filename().string(), body.str()});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

TEST(BadInput, CorpusIsRefusedWithoutCrashing) {
  const auto files = Corpus();
  ASSERT_GE(files.size(), 70u);
  for (const CorpusFile& file : files) {
    std::string error;
    const auto packet = ParsePacket(file.body, &error);
    if (file.name.starts_with("n_")) {
      EXPECT_FALSE(packet) << file.name;
      EXPECT_FALSE(error.empty()) << file.name;
    } else if (packet) {
      // Whatever is accepted must survive a round trip through the writer.
      EXPECT_EQ(ParsePacket(WritePacket(*packet)), packet) << file.name;
    }
    // The server's readers of the same bytes.
    EXPECT_FALSE(SecurityNetwork::Decrypt(file.body, "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2")) << file.name;
    for (const auto& request : requests::AllRequests()) requests::ParseInfo(request.path, file.body);
  }
}

TEST(BadInput, ImplementationDefinedCasesReadAsDocumented) {
  // A UTF-8 byte-order mark is skipped; a repeated member keeps its last value; an escaped NUL is kept.
  EXPECT_EQ(ParsePacket("\xef\xbb\xbf{\"result\":1}")->result, 1);
  EXPECT_EQ(ParsePacket(R"({"result":1,"result":2})")->result, 2);
  EXPECT_EQ(ParsePacket(R"({"message":"a\u0000b"})")->message, std::string("a\0b", 3));
  EXPECT_EQ(ParsePacket(R"({"message":"\ud83d\ude00"})")->message, "\U0001F600");
}

}  // namespace
}  // namespace protocol
