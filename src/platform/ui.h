#pragma once
// The user-interface services that handlers need besides their own forms:
// modal message boxes, file dialogs, the application cursor and letting
// pending window messages through. Four faces implement it: FLTK (the
// Linux desktop program), Win32 (the Windows one), console (the
// command-line front ends) and scripted (tests).
#include <functional>
#include <optional>
#include <string>

namespace tx::platform {

enum class Buttons { Ok, YesNo };
enum class Icon { Plain, Information, Stop };  // Plain: no icon
enum class Answer { Ok, Yes, No };
enum class Cursor { Default, Hourglass };

// A file dialog as the forms describe it. `filter` uses the
// "Description|pattern;pattern|Description|pattern" form; `filterIndex`
// counts from 1.
struct FileDialogSpec {
  std::string title;
  std::string filter;
  int filterIndex = 1;
  std::string defaultExtension;  // without dot, appended when the typed name has none
  std::string initialFolder;
  std::string fileName;          // preselected file
  bool hideReadOnly = false;
  bool pathMustExist = false;
  bool fileMustExist = false;
  bool overwritePrompt = false;
  bool preview = false;          // shows the selected picture beside the file list
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows a modal box and returns the button pressed (Ok for an OK box).
  virtual Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons,
                            Icon icon) = 0;
  // Returns the chosen path, or nothing when the user cancelled.
  virtual std::optional<std::string> openFileDialog(const FileDialogSpec& spec) = 0;
  virtual std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) = 0;
  virtual void setCursor(Cursor cursor) = 0;
  virtual Cursor cursor() const = 0;
  // Lets pending window messages through (repaints, input) during long work.
  virtual void processMessages() = 0;
  // Runs `task` on the user-interface thread the next time it handles
  // messages. Callable from any thread: work that runs on its own (a
  // program handed a document, a mail program's compose window) reports
  // back through it.
  virtual void post(std::function<void()> task) = 0;

  // Set by long work that shows how it goes: runs each time the work lets
  // messages through, before they are handled.
  std::function<void()> duringLongWork;
};

// The hourglass for the length of one long operation, the default cursor
// again when it ends, however it ends.
class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.setCursor(Cursor::Hourglass); }
  ~BusyCursor() { ui_.setCursor(Cursor::Default); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};

}  // namespace tx::platform
