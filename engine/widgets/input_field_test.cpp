/*
 * Drives an InputField through the scene's event system as a user would: taps, typed text and key
 * presses. The fixture builds a view with a field, label and placeholder, and records what both
 * kinds of listener receive. The tests compare those records with the field's string, the label,
 * the placeholder's active state and the caret quads in a drawn frame.
 */
#include "engine/widgets/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/render/draw_context.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/view.h"

namespace engine {
namespace {

struct InputFieldFixture : ::testing::Test {
  Engine engine;
  // The references below are initialised in declaration order, so the engine must stay first and
  // each parent must precede its children.
  Scene& scene = engine.GetScene();
  Node& view = scene.CreateNode("View");
  Node& node = scene.CreateNode("Input", &view);
  Node& textNode = scene.CreateNode("Text", &node);
  Node& placeholderNode = scene.CreateNode("Placeholder", &node);
  InputField* field = nullptr;
  Text* text = nullptr;
  std::vector<std::string> changes, ends;

  void SetUp() override {
    view.AddComponent<View>(0);
    // Anchors at opposite corners with a zero size delta stretch the view over its whole parent
    // area.
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    node.SetSizeDelta({300, 60});
    node.AddComponent<Image>();
    text = &textNode.AddComponent<Text>();
    placeholderNode.AddComponent<Text>("Enter a name...");
    field = &node.AddComponent<InputField>();
    field->SetTextComponent(text);
    field->SetPlaceholder(&placeholderNode);
    field->AddOnValueChanged([this](const std::string& s) { changes.push_back(s); });
    field->AddOnEndEdit([this](const std::string& s) { ends.push_back(s); });
    engine.Step(0.016f);
  }
  // Solid quads of the caret's colour in a drawn frame.
  int CaretQuads() {
    // Counts by missing texture and exact colour, so nothing else in the scene may draw an
    // untextured quad in the caret's colour.
    DrawContext context;
    scene.Draw(context);
    int n = 0;
    for (auto& c : context.Commands())
      if (!c.texture && c.color == field->GetCaretColor()) ++n;
    return n;
  }
  void Tap(Vec2 at) {
    scene.Events().PointerDown(at);
    scene.Events().PointerUp(at);
  }
};

TEST_F(InputFieldFixture, TapFocusesTypingShowsTextAsTypedAndEndsOnEnter) {
  EXPECT_EQ(text->GetRichText(), RichTextMode::Plain);
  scene.Events().TypeText("ignored");  // not focused yet
  EXPECT_EQ(field->GetString(), "");
  EXPECT_TRUE(placeholderNode.IsActiveSelf());

  EXPECT_EQ(CaretQuads(), 0);
  Tap({0, 0});
  ASSERT_TRUE(field->IsFocused());
  EXPECT_TRUE(field->IsCaretVisible());
  EXPECT_EQ(CaretQuads(), 1);
  // The tag must reach the label literally, which is why the label's rich text has to be off.
  scene.Events().TypeText("<b>Jo");
  scene.Events().TypeText("\xC3\xA9");  // é
  EXPECT_EQ(field->GetString(), "<b>Jo\xC3\xA9");
  EXPECT_EQ(text->GetString(), "<b>Jo\xC3\xA9");
  EXPECT_FALSE(placeholderNode.IsActiveSelf());
  scene.Events().PressKey(Key::Backspace);  // removes the whole two-byte character
  EXPECT_EQ(field->GetString(), "<b>Jo");
  // One entry per edit; the text typed before the focus left none.
  EXPECT_EQ(changes, (std::vector<std::string>{"<b>Jo", "<b>Jo\xC3\xA9", "<b>Jo"}));

  // The caret blinks: hidden in the second half of each period.
  engine.Step(0.7f);
  // Backspace restarted the blink, so 0.7 s lies past the visible half, which ends at about 0.59
  // s.
  EXPECT_FALSE(field->IsCaretVisible());
  EXPECT_EQ(CaretQuads(), 0);
  // 0.7 + 0.5 = 1.2 s is just past the full period of about 1.18 s, so the caret is back in its
  // visible half.
  engine.Step(0.5f);
  EXPECT_TRUE(field->IsCaretVisible());

  scene.Events().PressKey(Key::Enter);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"<b>Jo"}));
}

TEST_F(InputFieldFixture, ValidationAndLimitFilterTypedAndSetText) {
  field->SetCharacterValidation(CharacterValidation::Alphanumeric);
  field->SetCharacterLimit(5);
  Tap({0, 0});
  // The dash, space and underscore are dropped, which leaves four characters, one below the limit.
  scene.Events().TypeText("a-b c_1");
  EXPECT_EQ(field->GetString(), "abc1");
  scene.Events().TypeText("\xC3\xA9Z9Q");  // é is no letter of the set; the limit stops at 5
  EXPECT_EQ(field->GetString(), "abc1Z");
  scene.Events().TypeText("x");
  // The "x" met a full field, so the text stayed equal and no third change was reported.
  EXPECT_EQ(changes, (std::vector<std::string>{"abc1", "abc1Z"}));

  field->SetText("Hello, World 42");
  // SetText starts from an empty base, so the old "abc1Z" takes up none of the limit.
  EXPECT_EQ(field->GetString(), "Hello");
  EXPECT_EQ(changes.back(), "Hello");
}

TEST_F(InputFieldFixture, SetTextWithoutNotifyAndFocusLossByTapElsewhere) {
  field->SetTextWithoutNotify("Guest");
  EXPECT_EQ(field->GetString(), "Guest");
  EXPECT_EQ(text->GetString(), "Guest");
  EXPECT_FALSE(placeholderNode.IsActiveSelf());
  EXPECT_TRUE(changes.empty());

  Tap({0, 0});
  ASSERT_TRUE(field->IsFocused());
  Tap({400, 250});  // nothing there: the keyboard goes away
  EXPECT_FALSE(field->IsFocused());
  // Ending the edit reports the text even though nothing was typed during this focus.
  EXPECT_EQ(ends, (std::vector<std::string>{"Guest"}));

  field->SetTextWithoutNotify("");
  EXPECT_TRUE(placeholderNode.IsActiveSelf());
  field->SetInteractable(false);
  // The tap still reaches the field, but ActivateInputField refuses while it is not interactable.
  Tap({0, 0});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace engine
