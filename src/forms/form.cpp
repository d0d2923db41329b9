/*
 * Keeps a form's controls and their state in memory, found by name and kept in the order they were
 * added. A control's text also holds its number for spin edits, and setText fires onChange only
 * when the text really changes. A click first clamps every spin edit, as focus leaving would, then
 * updates radio or check state before the control's own handler runs.
 */
#include "forms/form.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace tx::forms {

void Control::setText(const std::string& value) {
  if (text == value) return;
  text = value;
  if (onChange) onChange();
}

// Takes leading spaces and one '+', then digits up to the very end: "  +12" gives 12, while "12 ",
// "" or a number too large for int give nothing.
std::optional<int> parseDecimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

int Control::value() const { return parseDecimal(text).value_or(minValue); }

// Text that does not parse reads as minValue, which clamps to itself, so that text is left as it
// is; an in-range value fires no onChange.
void Control::clampToBounds() {
  const int current = value();
  const int clamped = std::clamp(current, minValue, maxValue);
  if (clamped != current) setText(std::to_string(clamped));
}

void Control::step(int delta) { setText(std::to_string(std::clamp(value() + delta, minValue, maxValue))); }

Form::Form(std::string caption_, int clientWidth_, int clientHeight_)
    : caption(std::move(caption_)), clientWidth(clientWidth_), clientHeight(clientHeight_) {}

Control& Form::add(Control control) {
  controls_.push_back(std::move(control));
  return controls_.back();
}

Form& Form::addControls(std::span<const ControlSpec> layout) {
  for (const auto& spec : layout) {
    Control c;
    c.name = spec.name;
    c.kind = spec.kind;
    c.rect = spec.rect;
    c.caption = spec.caption;
    c.font = spec.font;
    c.parent = spec.parent;
    c.tabOrder = spec.tabOrder;
    c.visible = spec.visible && spec.kind != ControlKind::Hidden;
    add(std::move(c));
  }
  return *this;
}

Control& Form::control(const std::string& name) {
  for (auto& c : controls_)
    if (c.name == name) return c;
  throw std::out_of_range("no control named " + name);
}

const Control& Form::control(const std::string& name) const { return const_cast<Form*>(this)->control(name); }

// Radios with the same parent form one group, and only the given one is left checked.
void Form::checkRadio(Control& radio) {
  for (auto& c : controls_)
    if (c.kind == ControlKind::Radio && c.parent == radio.parent) c.checked = (&c == &radio);
}

// Adds each ancestor's offset in turn, so a control two panels deep is placed by both; an unknown
// parent name throws.
Rect Form::absoluteRect(const Control& c) const {
  Rect r = c.rect;
  if (!c.parent.empty()) {
    const Rect p = absoluteRect(control(c.parent));
    r.left += p.left;
    r.top += p.top;
  }
  return r;
}

// Depth-first: a negative tabOrder leaves a control out, a panel gives its children in its own
// place, and equal tabOrders keep the order added.
std::vector<Control*> Form::focusOrder() {
  std::vector<Control*> order;
  const auto visit = [&](const std::string& parent, const auto& self) -> void {
    std::vector<Control*> children;
    for (auto& c : controls_)
      if (c.parent == parent && c.tabOrder >= 0) children.push_back(&c);
    std::stable_sort(children.begin(), children.end(),
                     [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    for (Control* c : children) {
      if (c->kind == ControlKind::Panel) self(c->name, self);
      else order.push_back(c);
    }
  };
  visit("", visit);
  return order;
}

void Form::focusLeft() {
  for (auto& c : controls_)
    if (c.kind == ControlKind::SpinEdit) c.clampToBounds();
}

// The radio or check state changes before onClick, so the handler sees the new state.
void Form::click(const std::string& name) {
  focusLeft();
  Control& c = control(name);
  if (!c.enabled || !c.visible) return;
  if (c.kind == ControlKind::Radio) checkRadio(c);
  if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
  if (c.onClick) c.onClick();
}

void Form::pressEscape() {
  if (!cancelButton.empty()) click(cancelButton);
}

void Form::show() {
  shown = true;
  if (onShow) onShow();
}

// onClose runs while the form still counts as shown.
void Form::close() {
  if (onClose) onClose();
  shown = false;
}

}  // namespace tx::forms
