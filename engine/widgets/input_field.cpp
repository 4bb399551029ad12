/*
 * Filters text into a single string, mirrors it in a label and a placeholder, and draws a caret
 * behind it. Typed and set text goes through Accept and then Assign, which is the one place that
 * changes the string, refreshes the label and tells the listeners. Focus is requested from the
 * scene's event system; _focused follows in OnFocusChanged, which also runs the end-edit
 * listeners.
 */
#include "engine/widgets/input_field.h"

#include <cmath>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/text.h"
#include "engine/scene.h"

namespace engine {

namespace {

// Length of the UTF-8 sequence starting with `lead`; 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

size_t CodePoints(const std::string& s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = SequenceLength(static_cast<unsigned char>(s[i]));
    // A byte that cannot start a sequence counts as one character; stepping by 0 would loop
    // forever.
    i += n ? n : 1;
    ++count;
  }
  return count;
}

bool IsLetterOrDigit(const std::string& character) {
  if (character.size() != 1) return false;
  char c = character[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void InputField::SetTextComponent(Text* text) {
  _textComponent = Ref<Text>(text);
  if (text) text->SetRichText(RichTextMode::Plain);
  RefreshLabel();
}

void InputField::SetPlaceholder(Node* placeholder) {
  _placeholder = Ref<Node>(placeholder);
  RefreshLabel();
}

// With limit 5 and Alphanumeric, base "abc1" plus "éZ9Q" gives "abc1Z": é is skipped, Z is the
// fifth character and 9 stops the loop.
std::string InputField::Accept(const std::string& base, const std::string& text) const {
  std::string out = base;
  size_t count = CodePoints(base);
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    if (n == 0 || i + n > text.size()) {  // a broken sequence is dropped byte by byte
      ++i;
      continue;
    }
    std::string character = text.substr(i, n);
    i += n;
    if (n == 1 && static_cast<unsigned char>(character[0]) < 0x20) continue;  // control keys
    if (_validation == CharacterValidation::Alphanumeric && !IsLetterOrDigit(character)) continue;
    // Tested after the filters, so rejected characters use up none of the limit. A base already at
    // or over the limit is returned unchanged.
    if (_limit > 0 && count >= static_cast<size_t>(_limit)) break;
    out += character;
    ++count;
  }
  return out;
}

void InputField::SetText(const std::string& text) {
  Assign(Accept({}, text), true);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
  Assign(Accept({}, text), false);
}

void InputField::Assign(std::string text, bool notify) {
  // Equal text ends here: no listener runs and the blink does not restart.
  if (text == _text) return;
  _text = std::move(text);
  _blinkTime = 0;
  RefreshLabel();
  if (!notify) return;
  Ref<Component> self(this);
  auto listeners = _onValueChanged;  // a listener may add listeners or destroy the field
  for (auto& listener : listeners) {
    listener(_text);
    // The field may be gone after any listener, so _text must not be read again before this check.
    if (!self) return;
  }
}

void InputField::RefreshLabel() {
  if (Text* label = _textComponent.Get(); label && label->GetString() != _text) label->SetText(_text);
  if (Node* placeholder = _placeholder.Get(); placeholder && placeholder->IsActiveSelf() != _text.empty())
    placeholder->SetActive(_text.empty());
}

void InputField::SetInteractable(bool interactable) {
  _interactable = interactable;
  if (!interactable) DeactivateInputField();
}

void InputField::ActivateInputField() {
  if (!_interactable || !IsActiveAndEnabled()) return;
  EventSystem& events = GetScene().Events();
  // OnDisable clears _focused but leaves the event system pointing here. Dropping that stale focus
  // first makes the next call a real change; OnFocusChanged ignores a loss while _focused is
  // already false.
  if (events.GetFocus() == this && !_focused) events.SetFocus(nullptr);  // focus kept over a disable
  events.SetFocus(this);
}

void InputField::DeactivateInputField() {
  if (_focused && GetScene().Events().GetFocus() == this) GetScene().Events().SetFocus(nullptr);
}

bool InputField::IsCaretVisible() const {
  if (!_focused) return false;
  // 1 / 0.85 is about 1.18 s, so the caret shows for the first 0.59 s of each period.
  float period = 1 / CARET_BLINK_RATE;
  return std::fmod(_blinkTime, period) < period / 2;
}

void InputField::Update(float) {
  if (_focused) _blinkTime += GetScene().Time().unscaled_delta;
}

// The scene's event system may already be gone (scene teardown), so the focus is only dropped here;
// the event system skips a receiver that is not focused.
void InputField::OnDisable() {
  _focused = false;
}

void InputField::Draw(DrawContext& context) {
  Text* label = _textComponent.Get();
  if (!label || !IsCaretVisible()) return;
  Node& node = label->GetNode();
  Rect box = node.LocalRect();
  // The label's size from its last bake: the caret may trail a new character by one frame.
  Vec2 block = _text.empty() ? Vec2{} : label->RenderedSize();
  float height =
      label->RenderedFontSize() > 0 ? label->RenderedFontSize() : static_cast<float>(label->GetFontSize());
  // The alignment counts row by row from the upper left: 5 gives column 2 (right) and row 1
  // (middle).
  int column = label->GetAlignment() % 3, row = label->GetAlignment() / 3;
  float x = box.x + block.x;                           // left
  // Centred text ends half its width past the middle: box.x -100, box.w 200 and text 60 wide put
  // the caret at -100 + 130 = 30.
  if (column == 1) x = box.x + (box.w + block.x) / 2;  // centre
  if (column == 2) x = box.x + box.w;                  // right: the caret sits at the edge
  float y = box.y + box.h - height;                    // upper
  if (row == 1) y = box.y + (box.h - height) / 2;
  if (row == 2) y = box.y;
  context.AddQuad(nullptr, node.WorldMatrix(), Rect{x, y, 2, height}, UvRect{}, _caretColor);
}

void InputField::OnPointerClick(const PointerEvent&) {
  ActivateInputField();
}

void InputField::OnTextInput(const std::string& utf8) {
  if (!_interactable || !_focused || !IsActiveAndEnabled()) return;
  Assign(Accept(_text, utf8), true);
}

void InputField::OnKey(Key key) {
  if (!_interactable || !_focused || !IsActiveAndEnabled()) return;
  switch (key) {
    case Key::Backspace: {
      if (_text.empty()) return;
      // Walks back over UTF-8 continuation bytes to the lead byte. "Joé" is 4 bytes: end goes from
      // 3 to 2, and the first 2 bytes, "Jo", stay.
      size_t end = _text.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) --end;
      Assign(_text.substr(0, end), true);
      return;
    }
    case Key::Enter:
    case Key::Escape:
      // The end-edit listeners may destroy the field during this call, so nothing may touch it
      // afterwards.
      DeactivateInputField();
      return;
    default:
      return;
  }
}

void InputField::OnFocusChanged(bool focused) {
  // Also keeps a field that was disabled while focused from running its end-edit listeners when
  // the event system drops it later.
  if (focused == _focused) return;
  _focused = focused;
  _blinkTime = 0;
  if (focused) return;
  Ref<Component> self(this);
  auto listeners = _onEndEdit;
  for (auto& listener : listeners) {
    listener(_text);
    if (!self) return;
  }
}

}  // namespace engine
