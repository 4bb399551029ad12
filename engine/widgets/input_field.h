#pragma once
// InputField: a one-line text entry. A tap focuses it (the scene's keyboard focus); typed text then
// arrives through the TextReceiver interface (the window feeds SDL text input there), Backspace
// removes the last character, Enter or Escape ends the edit. Characters may be restricted to letters
// and digits and their number limited. The typed text shows in a Text label with rich text off; a
// placeholder node shows while the text is empty; a blinking caret stands after the text while
// focused. Holds weak handles to the label and the placeholder.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/event_system.h"
#include "engine/ref.h"

namespace engine {

class Text;

enum class CharacterValidation { None, Alphanumeric };

class InputField : public Component, public PointerHandler, public TextReceiver {
 public:
  // Caret blinks per second (on for the first half of each period).
  static constexpr float CARET_BLINK_RATE = 0.85f;

  // The label showing the typed text; its rich text is switched off.
  void SetTextComponent(Text* text);
  Text* GetTextComponent() const { return _textComponent.Get(); }
  void SetPlaceholder(Node* placeholder);
  Node* GetPlaceholder() const { return _placeholder.Get(); }

  const std::string& GetString() const { return _text; }
  // The automation driver reads the typed text through this.
  std::optional<std::string> GetText() const override { return _text; }
  // Both keep only the characters the validation allows, up to the limit; SetText raises the
  // value-changed listeners when the text changes, SetTextWithoutNotify never does.
  void SetText(const std::string& text);
  void SetTextWithoutNotify(const std::string& text);

  CharacterValidation GetCharacterValidation() const { return _validation; }
  void SetCharacterValidation(CharacterValidation validation) { _validation = validation; }
  // Most characters (code points) the text may hold; 0 for no limit.
  int GetCharacterLimit() const { return _limit; }
  void SetCharacterLimit(int limit) { _limit = limit < 0 ? 0 : limit; }
  bool IsInteractable() const { return _interactable; }
  void SetInteractable(bool interactable);

  void AddOnValueChanged(std::function<void(const std::string&)> listener) {
    _onValueChanged.push_back(std::move(listener));
  }
  // Runs when the field loses the focus (Enter, Escape, a tap elsewhere).
  void AddOnEndEdit(std::function<void(const std::string&)> listener) {
    _onEndEdit.push_back(std::move(listener));
  }

  bool IsFocused() const { return _focused; }
  void ActivateInputField();
  void DeactivateInputField();
  // True while focused and in the visible half of the blink.
  bool IsCaretVisible() const;
  Color GetCaretColor() const { return _caretColor; }
  void SetCaretColor(const Color& color) { _caretColor = color; }

  void Update(float dt) override;
  void OnDisable() override;
  void Draw(DrawContext& context) override;
  void OnPointerClick(const PointerEvent&) override;
  void OnTextInput(const std::string& utf8) override;
  void OnKey(Key key) override;
  void OnFocusChanged(bool focused) override;
  const char* TypeName() const override { return "InputField"; }

 private:
  // `text` filtered by the validation, appended to `base` up to the limit.
  std::string Accept(const std::string& base, const std::string& text) const;
  void Assign(std::string text, bool notify);
  void RefreshLabel();

  std::string _text;
  Ref<Text> _textComponent;
  Ref<Node> _placeholder;
  CharacterValidation _validation = CharacterValidation::None;
  int _limit = 0;
  bool _interactable = true;
  bool _focused = false;
  float _blinkTime = 0;
  Color _caretColor{0.2f, 0.2f, 0.2f, 1};
  std::vector<std::function<void(const std::string&)>> _onValueChanged, _onEndEdit;
};

}  // namespace engine
