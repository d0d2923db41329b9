#pragma once
// Toolkit-free forms: a form holds its controls' state (geometry, caption,
// text, enabled, visible, checked) and their handlers. Handlers run the same
// way headless in tests and under either window host (FLTK on Linux, native
// Win32 controls on Windows), which only draw the controls and pass
// events to them.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tx::forms {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int bottom() const { return top + height; }
};

enum class ControlKind { Label, Link, Edit, Button, Radio, CheckBox, SpinEdit, Panel, HorizontalLine, VerticalLine, Hidden };

// The fonts of the forms: the bold and plain 9-point fonts of the main
// window, the bold 8-point font of the options dialog, the plain 8-point
// font of both windows and the small 7-point font.
enum class Font { Bold9, Plain9, Bold8, Window8, Small7 };

struct Rgb {
  std::uint8_t r = 192, g = 192, b = 192;  // silver, the design colour
  bool operator==(const Rgb&) const = default;
};

class Form;

struct Control {
  std::string name;
  ControlKind kind = ControlKind::Label;
  Rect rect;
  std::string caption;
  Font font = Font::Bold9;
  std::string parent;  // the panel that holds the control; empty for the form itself
  int tabOrder = -1;   // -1: takes no focus
  bool enabled = true;
  bool visible = true;
  bool checked = false;   // radio buttons and check boxes
  bool wordWrap = false;  // labels
  bool handCursor = false;  // the pointer turns into a hand over the control
  std::string text;       // edits and spin edits
  int minValue = 0, maxValue = 0;  // spin edits
  std::function<void()> onClick;
  std::function<void()> onChange;  // every change of an edit's text

  // Sets an edit's text; runs onChange when the text differs.
  void setText(const std::string& value);
  // Spin edits: the text read as a decimal integer, the minimum when it is not one.
  int value() const;
  // Spin edits: brings a value outside the bounds to the nearer bound and shows it.
  void clampToBounds();
  // One arrow step of a spin edit, stopping at the bounds.
  void step(int delta);
};

// Reads text as a decimal integer: optional leading blanks, an optional
// sign, digits, nothing after them. Nothing when it is not such a number or
// does not fit an int.
std::optional<int> parseDecimal(const std::string& text);

// One control of a form's design layout, as a row of a table.
struct ControlSpec {
  const char* name;
  ControlKind kind;
  Rect rect;
  const char* caption;
  Font font;
  const char* parent;  // "" for the form itself
  int tabOrder;        // -1: takes no focus
  bool visible = true;
};

class Form {
 public:
  Form(std::string caption, int clientWidth, int clientHeight);
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Control& add(Control control);
  // Adds the controls of a design layout, in table order.
  Form& addControls(std::span<const ControlSpec> layout);
  Control& control(const std::string& name);
  const Control& control(const std::string& name) const;
  const std::deque<Control>& controls() const { return controls_; }
  std::deque<Control>& controls() { return controls_; }

  // Checks one radio button and clears the others of its panel.
  void checkRadio(Control& radio);
  // The position of a control in form coordinates (panel offsets added).
  Rect absoluteRect(const Control& control) const;
  // The controls that take the focus, in the order the Tab key visits
  // them: the form's own by tab order, with a panel's controls, by theirs,
  // in the panel's place.
  std::vector<Control*> focusOrder();

  // What a click on a button, label or link does: first the focus leaves
  // the spin edits (so their values are clamped before the handler runs),
  // then the handler runs when the control is enabled and visible.
  void click(const std::string& name);
  // The focus leaves the edits: every spin edit clamps its value.
  void focusLeft();
  // The Escape key presses the cancel button, when the form has one.
  void pressEscape();
  std::string cancelButton;

  std::string caption;
  int clientWidth, clientHeight;
  int left = 0, top = 0;  // outer position on the screen
  Rgb color;
  bool shown = false;
  std::function<void()> onShow;
  std::function<void()> onClose;

  // Shows the form (runs onShow).
  void show();
  // Closes the form (runs onClose) and marks it hidden.
  void close();

 private:
  std::deque<Control> controls_;
};

}  // namespace tx::forms
