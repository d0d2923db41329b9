#pragma once
// The file dialogs of the FLTK face. They use FLTK's own chooser rather than
// the desktop's native one: only that one can be placed over the window that
// opens it when no window manager places it, and only its file list can be
// given a pattern that ignores letter case, as picture loading does
// ("CAT.JPG" is a JPEG as much as "cat.jpg").
//
// A dialog's filter "All (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp"
// becomes one menu entry per caption, shown as written, and one FLTK pattern
// per entry: "*.{[bB][mM][pP],[jJ][pP][gG]}" and "*.[bB][mM][pP]".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

class Fl_Choice;
class Fl_File_Browser;
class Fl_File_Chooser;
class Fl_File_Input;
class Fl_Widget;
class Fl_Window;

namespace tx::platform {

struct ChooserFilter {
  std::string caption;  // shown in the filter menu
  std::string pattern;  // for the file list, in FLTK's form
};

// The entries of a "Caption|pattern;pattern|..." filter; an entry without
// patterns is dropped.
std::vector<ChooserFilter> chooserFilters(const std::string& filter);

// One FLTK pattern matching any of `patterns` in any letter case:
// "*.{[bB][mM][pP],[gG][iI][fF]}" when all are "*.ext", else "{p,q}".
std::string caseFreePattern(const std::vector<std::string>& patterns);

// Lets the chooser's preview read pictures through FLTK's readers, which
// it asks only for a file that passes our header check (previewVerdict):
// FLTK's readers make every pixel of a picture before the preview scales it
// down. Without them the preview shows "?" for a JPEG and raw bytes for a
// GIF. Every chooser does this; once is enough.
void registerPictureReaders();

class FileChooser {
 public:
  // An open dialog, or a save dialog when `save` (a new name may be typed).
  FileChooser(const FileDialogSpec& spec, bool save);
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  // Shows the dialog centred over `owner` (over the screen without one);
  // the file list is read by then.
  void show(const Fl_Window* owner);
  // Runs until the user confirms or cancels; the chosen path, if any.
  std::optional<std::string> waitForChoice();

  // What the dialog shows: the names in its file list (folders end in "/")
  // and the captions of its filter menu.
  std::vector<std::string> listing() const;
  std::vector<std::string> filterCaptions() const;
  // Selects filter entry `index` (from 0) as the user would.
  void selectFilter(int index);
  Fl_Window& window() const;

 private:
  static void onFilterChosen(Fl_Widget*, void* self);
  static void onNameTyped(Fl_Widget* box, void* self);
  void anchorTypedPath();
  // The path the closed dialog gives back, if any.
  std::optional<std::string> choice() const;
  void applyFilter();

  std::unique_ptr<Fl_File_Chooser> chooser_;
  std::vector<ChooserFilter> filters_;
  Fl_Choice* filterMenu_ = nullptr;
  Fl_File_Browser* fileList_ = nullptr;
  Fl_File_Input* nameBox_ = nullptr;
  void (*nameTyped_)(Fl_Widget*, void*) = nullptr;  // the chooser's own callback of the box
  void* nameTypedData_ = nullptr;
  std::string defaultExtension_;
};

}  // namespace tx::platform
