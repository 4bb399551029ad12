/*
 * Exercises the driver on a small scene built afresh for each test: path lookup, taps, text
 * reading, JSON dumps and scripts. One test runs a whole DriverSession over two pipes, and the
 * last checks the script tokenizer with no scene at all. The scene's button counts its clicks and
 * rewrites the title, so a tap can be confirmed both from inside, through `clicks`, and from
 * outside, by reading the text back. Several checks address children and components by index and
 * so depend on the order in which SetUp creates them.
 */
#include "engine/driver/driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/button.h"
#include "engine/driver/driver_session.h"
#include "engine/driver/script.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

// A text source without fonts or rendering; `text` is public so the click handler can change it
// directly.
struct Label : Component {
  std::string text;
  explicit Label(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetText() const override { return text; }
  const char* TypeName() const override { return "Label"; }
};

// Makes a node catch taps without drawing anything; the fixture's button and the overlays rely on
// it.
struct Hit : Component {
  bool IsRaycastTarget() const override { return true; }
};

class DriverTest : public ::testing::Test {
 protected:
  // The children of MainView end up as 0 Shop Button, 1 Title, 2 to 4 the Cells, 5 the inactive
  // Popup, 6 the active one. Tests use these indices, so new nodes belong at the end.
  void SetUp() override {
    Node& view = scene.CreateNode("MainView");
    // Anchors from corner to corner with a zero size delta stretch the view over its whole parent
    // area, which the dump test reads as 1136 by 640.
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    view.AddComponent<View>(1);
    Node& shop = scene.CreateNode("Shop Button", &view);
    shop.SetLocalPosition({200, 100});
    shop.AddComponent<Hit>();
    // `title` is still null when this handler is registered; it is read through `this` at click
    // time, after SetUp has filled it.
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
  // Both this reference and the driver are bound to `engine`, which must therefore stay declared
  // before them.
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
  // Sibling 4 is the last Cell: its position among all children of the view, not among the Cells.
  EXPECT_NE(error.find("MainView/Cell (sibling 4, active)"), std::string::npos) << error;
  // The bracket index counts from zero among nodes of that name, so [2] is the third Cell,
  // labelled "2", and [3] below finds nothing.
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
  // Larger than the 1136 by 640 view and created after the button, so it lies over the button's
  // centre.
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
  // Components are listed in the order they were added: Hit is 0, Button is 1.
  EXPECT_EQ(shop["components"][1]["type"], "Button");
  EXPECT_EQ(shop["children"][0]["components"][0]["text"], "Shop");
  EXPECT_EQ(view["children"][5]["active"], false);
}

TEST_F(DriverTest, ScriptRunsLinesAndStopsAtTheFirstFailureWithItsLine) {
  // The path after `tap` needs no quotes because the last argument takes the rest of the line;
  // `expect-text` has another argument after its path, so a path with a space must be quoted
  // there.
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
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the script name and line number.
  EXPECT_EQ(bad.message.rfind("t.txt:2: ", 0), 0u) << bad.message;
  EXPECT_EQ(clicks, 1);  // stopped before line 3

  EXPECT_FALSE(driver.RunScriptText("jump 3\n"));
  EXPECT_FALSE(driver.RunScriptText("wait soon\n"));
  // The title holds other text throughout, so the wait can end only by running out its 0.2
  // seconds.
  DriverResult timeout = driver.RunScriptText("wait-text 0.2 MainView/Title never\n");
  EXPECT_FALSE(timeout);
  EXPECT_NE(timeout.message.find("waited"), std::string::npos) << timeout.message;
}

TEST_F(DriverTest, DumpCarriesWhatADesignCheckCompares) {
  Node& view = *driver.Find("MainView");
  Node& gauge = scene.CreateNode("Gauge", &view);
  auto& image = gauge.AddComponent<Image>();
  image.SetType(ImageType::Filled);
  image.SetFillMethod(FillMethod::Radial360);
  image.SetFillOrigin(2);
  // 0.25 is exact in binary, as is the shadow's 0.5 alpha, so the JSON comparisons below need no
  // tolerance.
  image.SetFillAmount(0.25f);
  image.SetRaycastTarget(false);
  image.SetOutline({Color{1, 0, 0, 1}, {2, -2}});
  // An unknown name must show up in the dump as a null sprite plus `sprite_missing`, which tells
  // it apart from an image that was given no sprite.
  image.SetSpriteByName("no_such_sprite");
  Node& label = scene.CreateNode("Caption", &view);
  auto& text = label.AddComponent<Text>("LEVEL 3");
  text.SetFont("Fonts/Caption");
  text.SetFontSize(25);
  text.SetShadow({Color{0, 0, 0, 0.5f}, {1, -1}});
  driver.Find("MainView/Shop Button")->GetComponent<Button>()->SetInteractable(false);

  nlohmann::json dump = driver.DumpTree();
  const auto& root = dump["roots"][0];
  // The layer is the 1 that SetUp passed to View.
  EXPECT_EQ(root["components"][0]["sorting_layer"], 1);
  EXPECT_EQ(root["draw_order"], 0);
  const auto& shop = root["children"][0];
  EXPECT_EQ(shop["components"][1]["interactable"], false);
  EXPECT_EQ(shop["components"][0]["raycast"], true);
  // Draw order follows the tree walk: the shop button's label draws right after the button.
  EXPECT_EQ(shop["children"][0]["draw_order"].get<int>(), shop["draw_order"].get<int>() + 1);
  EXPECT_FALSE(root["children"][5].contains("draw_order"));  // the inactive popup is not drawn

  nlohmann::json gaugeDump = driver.Describe("MainView/Gauge");
  const auto& img = gaugeDump["components"][0];
  EXPECT_EQ(img["image_type"], "filled");
  // `clockwise` was not set above, so its default is checked here too.
  EXPECT_EQ(img["fill"],
            nlohmann::json({{"method", "radial360"}, {"origin", 2}, {"amount", 0.25}, {"clockwise", true}}));
  EXPECT_EQ(img["raycast"], false);
  EXPECT_EQ(img["sprite"], nullptr);
  EXPECT_EQ(img["sprite_missing"], true);
  EXPECT_EQ(img["outline"]["distance"], nlohmann::json({2, -2}));
  nlohmann::json captionDump = driver.Describe("MainView/Caption");
  const auto& txt = captionDump["components"][0];
  EXPECT_EQ(txt["font"], "Fonts/Caption");
  EXPECT_EQ(txt["font_size"], 25);
  EXPECT_EQ(txt["shadow"]["color"], nlohmann::json({0, 0, 0, 0.5}));
  // Only a shadow was set on this text; an effect that is not set leaves its key out.
  EXPECT_FALSE(txt.contains("outline"));
}

TEST_F(DriverTest, DescribeAnswersForMissingCoveredAndTappableNodes) {
  EXPECT_EQ(driver.Describe("MainView/Nope")["found"], false);
  auto shop = driver.Describe("MainView/Shop Button");
  EXPECT_EQ(shop["found"], true);
  EXPECT_EQ(shop["path"], "MainView/Shop Button");
  EXPECT_EQ(shop["text"], "Shop");
  EXPECT_EQ(shop["tappable"], true);
  Node& cover = scene.CreateNode("Overlay", driver.Find("MainView"));
  cover.SetSizeDelta({2000, 2000});
  cover.AddComponent<Hit>();
  EXPECT_EQ(driver.Describe("MainView/Shop Button")["tappable"], false);
}

// An outside program's view: lines in through a pipe, one JSON answer per line out of another.
TEST_F(DriverTest, SessionAnswersEachLineWithJson) {
  // In each pair [0] is the read end and [1] the write end: the session gets in[0] and out[1], the
  // test keeps the other two.
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // Nine lines up to and including "quit", then a tap that must not run. Popup[0] picks the
  // inactive popup by index, where the plain path would pick the active one.
  const std::string commands =
      "find MainView/Popup[0]\n"
      "tap MainView/Shop Button\n"
      "text MainView/Title\n"
      "wait 0.5\n"
      "\n"
      "tap MainView/Nope\n"
      "jump\n" +
      std::string(DriverSession::MAX_LINE + 10, 'x') +
      "\n"
      "quit\n"
      "tap MainView/Shop Button\n";
  // The commands exceed 64 KiB and a pipe holds only a limited amount, so writing them all before
  // Serve starts reading could block for good.
  std::thread writer([&] {
    for (size_t done = 0; done < commands.size();) {
      ssize_t n = write(in[1], commands.data() + done, commands.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(in[1]);
  });
  std::string output;
  // Drains the answers while Serve runs; `output` belongs to this thread until it is joined.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      output.append(buffer, static_cast<size_t>(n));
  });
  DriverSession session(driver);
  // Runs on the test's own thread, so neither helper thread touches the engine.
  EXPECT_TRUE(session.Serve(in[0], out[1]));
  // Closing the last write end gives the reader its end of input; without it the join would hang.
  close(out[1]);
  reader.join();
  // Joined before in[0] is closed, since writing to a pipe with no reader raises SIGPIPE.
  writer.join();
  close(in[0]);
  close(out[0]);

  std::vector<nlohmann::json> answers;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    answers.push_back(nlohmann::json::parse(output.substr(start, end - start)));
  // The greeting plus one answer for each of the nine lines up to "quit".
  ASSERT_EQ(answers.size(), 10u) << output;
  EXPECT_EQ(answers[0]["ready"], true);
  EXPECT_EQ(answers[1]["result"]["found"], true);
  EXPECT_EQ(answers[1]["result"]["active"], false);
  EXPECT_EQ(answers[2]["ok"], true);
  EXPECT_EQ(answers[3]["result"]["text"], "SHOP");
  EXPECT_GE(answers[4]["time"].get<double>(), 0.5);
  EXPECT_EQ(answers[5]["ok"], true);  // a blank line does nothing
  EXPECT_EQ(answers[6]["ok"], false);
  EXPECT_NE(answers[6]["error"].get<std::string>().find("'Nope'"), std::string::npos);
  EXPECT_NE(answers[7]["error"].get<std::string>().find("unknown command"), std::string::npos);
  // The 10 excess bytes bring no answer of their own, and the "quit" after them is read as a
  // normal line.
  EXPECT_NE(answers[8]["error"].get<std::string>().find("longer than"), std::string::npos);
  EXPECT_EQ(answers[9]["ok"], true);
  EXPECT_EQ(clicks, 1);  // nothing after quit ran
}

TEST(DriverScript, TokenizerQuotesAndRestOfLine) {
  struct Case {
    const char* line;
    // The number of arguments after the command word; the last one takes the rest of the line, so
    // with 2 the text "BINGO <i>!</i>" stays whole while the spaces around the line are dropped.
    size_t arity;
    std::vector<std::string> expected;  // empty with ok=false: an error
    bool ok;
  };
  // The comment line yields an empty list, which is success; the unclosed quote and the extra word
  // after a quoted last argument yield no list at all.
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
    // Stops at a mismatch, so `args` is compared only when a result was both expected and
    // returned.
    ASSERT_EQ(args.has_value(), c.ok) << error;
    if (args) {
      EXPECT_EQ(*args, c.expected);
    }
  }
}

}  // namespace
}  // namespace engine
