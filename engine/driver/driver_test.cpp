#include "engine/driver/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/button.h"
#include "engine/driver/script.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

struct Label : Component {
  std::string text;
  explicit Label(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetText() const override { return text; }
  const char* TypeName() const override { return "Label"; }
};

struct Hit : Component {
  bool IsRaycastTarget() const override { return true; }
};

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& view = scene.CreateNode("MainView");
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    view.AddComponent<View>(1);
    Node& shop = scene.CreateNode("Shop Button", &view);
    shop.SetLocalPosition({200, 100});
    shop.AddComponent<Hit>();
    shop.AddComponent<Button>().AddOnClick([this] {
      ++clicks;
      title->text = "SHOP";
    });
    Node& label = scene.CreateNode("Label", &shop);
    label.AddComponent<Label>("Shop");
    Node& header = scene.CreateNode("Title", &view);
    title = &header.AddComponent<Label>("BINGO<i>!</i>");
    for (int i = 0; i < 3; ++i) scene.CreateNode("Cell", &view).AddComponent<Label>(std::to_string(i));
    Node& hidden = scene.CreateNode("Popup", &view);
    hidden.SetActive(false);
    scene.CreateNode("Popup", &view);  // the open one
  }
  Engine engine;
  Scene& scene = engine.GetScene();
  Driver driver{engine};
  Label* title = nullptr;
  int clicks = 0;
};

TEST_F(DriverTest, PathLookupNamesMissingAndAmbiguousNodes) {
  std::string error;
  EXPECT_NE(driver.Find("MainView/Shop Button/Label", &error), nullptr);
  EXPECT_EQ(driver.Find("MainView/Shop Buton", &error), nullptr);
  EXPECT_NE(error.find("under 'MainView' nothing is called 'Shop Buton'"), std::string::npos) << error;
  EXPECT_NE(error.find("'Shop Button'"), std::string::npos) << error;  // the candidates are listed
  EXPECT_EQ(driver.Find("Nowhere/Thing", &error), nullptr);
  EXPECT_NE(error.find("roots: 'MainView'"), std::string::npos) << error;

  EXPECT_EQ(driver.Find("MainView/Cell", &error), nullptr);
  EXPECT_NE(error.find("names 3 nodes"), std::string::npos) << error;
  EXPECT_NE(error.find("MainView/Cell (sibling 4, active)"), std::string::npos) << error;
  EXPECT_EQ(driver.ReadText("MainView/Cell[2]"), "2");
  EXPECT_EQ(driver.Find("MainView/Cell[3]", &error), nullptr);
  // Two popups but only one active: the active one counts.
  Node* popup = driver.Find("MainView/Popup", &error);
  ASSERT_NE(popup, nullptr) << error;
  EXPECT_TRUE(popup->IsActiveInHierarchy());
}

TEST_F(DriverTest, TapGoesThroughTheEventSystemAndTextsAreRead) {
  EXPECT_TRUE(driver.ExpectText("MainView/Title", "BINGO<i>!</i>"));
  EXPECT_EQ(driver.ReadText("MainView/Shop Button"), "Shop");  // a button reads its label child
  DriverResult tap = driver.Tap("MainView/Shop Button");
  EXPECT_TRUE(tap) << tap.message;
  EXPECT_EQ(clicks, 1);
  DriverResult wrong = driver.ExpectText("MainView/Title", "BINGO");
  EXPECT_FALSE(wrong);
  EXPECT_NE(wrong.message.find("reads 'SHOP'"), std::string::npos) << wrong.message;
  // Covered by something on top: the tap is refused with the culprit named.
  Node& cover = scene.CreateNode("Overlay", driver.Find("MainView"));
  cover.SetSizeDelta({2000, 2000});
  cover.AddComponent<Hit>();
  DriverResult covered = driver.Tap("MainView/Shop Button");
  EXPECT_FALSE(covered);
  EXPECT_NE(covered.message.find("covered by 'MainView/Overlay'"), std::string::npos) << covered.message;
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(driver.Tap("MainView/Title"));  // not a hit target, nothing below it either
}

TEST_F(DriverTest, DumpListsTheTreeWithComponentsAndTexts) {
  nlohmann::json dump = driver.DumpTree();
  ASSERT_EQ(dump["roots"].size(), 1u);
  const auto& view = dump["roots"][0];
  EXPECT_EQ(view["name"], "MainView");
  EXPECT_EQ(view["size"], nlohmann::json({1136, 640}));
  const auto& shop = view["children"][0];
  EXPECT_EQ(shop["name"], "Shop Button");
  EXPECT_EQ(shop["position"], nlohmann::json({200, 100}));
  EXPECT_EQ(shop["components"][1]["type"], "Button");
  EXPECT_EQ(shop["children"][0]["components"][0]["text"], "Shop");
  EXPECT_EQ(view["children"][5]["active"], false);
}

TEST_F(DriverTest, ScriptRunsLinesAndStopsAtTheFirstFailureWithItsLine) {
  DriverResult ok = driver.RunScriptText(
      "# a comment\n"
      "\n"
      "wait 0.5\n"
      "tap MainView/Shop Button\n"
      "expect-text MainView/Title SHOP\n"
      "expect-text \"MainView/Shop Button\" Shop\n"
      "expect-missing MainView/Gone\n"
      "wait-for 1 MainView/Popup\n");
  EXPECT_TRUE(ok) << ok.message;
  EXPECT_EQ(clicks, 1);
  EXPECT_GE(scene.Time().time, 0.5);

  DriverResult bad =
      driver.RunScriptText("wait 0.1\nexpect-exists MainView/Nope\ntap MainView/Shop Button\n", "t.txt");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.message.rfind("t.txt:2: ", 0), 0u) << bad.message;
  EXPECT_EQ(clicks, 1);  // stopped before line 3

  EXPECT_FALSE(driver.RunScriptText("jump 3\n"));
  EXPECT_FALSE(driver.RunScriptText("wait soon\n"));
  DriverResult timeout = driver.RunScriptText("wait-text 0.2 MainView/Title never\n");
  EXPECT_FALSE(timeout);
  EXPECT_NE(timeout.message.find("waited"), std::string::npos) << timeout.message;
}

TEST(DriverScript, TokenizerQuotesAndRestOfLine) {
  struct Case {
    const char* line;
    size_t arity;
    std::vector<std::string> expected;  // empty with ok=false: an error
    bool ok;
  };
  const Case cases[] = {
      {"tap MainView/Shop Button", 1, {"tap", "MainView/Shop Button"}, true},
      {"  expect-text \"Main View/Title\" BINGO <i>!</i>  ",
       2,
       {"expect-text", "Main View/Title", "BINGO <i>!</i>"},
       true},
      {"type \"say \\\"hi\\\"\"", 1, {"type", "say \"hi\""}, true},
      {"drag -120 0 0.3 MainView/Lobby/Pager", 4, {"drag", "-120", "0", "0.3", "MainView/Lobby/Pager"}, true},
      {"# tap nothing", 1, {}, true},
      {"expect-text \"unterminated", 2, {}, false},
      {"wait \"1\" 2", 1, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    auto args = TokenizeScriptLine(c.line, c.arity, &error);
    ASSERT_EQ(args.has_value(), c.ok) << error;
    if (args) {
      EXPECT_EQ(*args, c.expected);
    }
  }
}

}  // namespace
}  // namespace engine
