#include "platform/fltk_file_chooser.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Shared_Image.H>

#include "platform/fltk_ui.h"
#include "platform/files.h"
#include "platform/fltk_jpeg_preview.h"
#include "platform/paths.h"
#include "platform/preview_verdict.h"
#include "platform/ui_report.h"

namespace tx::platform {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// "jpg" as "[jJ][pP][gG]": FLTK matches names letter for letter.
std::string eitherCase(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (!upper && !lower) {
      out += c;
      continue;
    }
    const char small = upper ? static_cast<char>(c - 'A' + 'a') : c;
    out += std::string("[") + small + static_cast<char>(small - 'a' + 'A') + "]";
  }
  return out;
}

// The folder of the dialog's last file, else its own folder, else the
// current one: the Windows dialogs choose in this order too.
std::string startFolder(const FileDialogSpec& spec) {
  if (!spec.fileName.empty() && !paths::folderPart(spec.fileName).empty()) return paths::folderPart(spec.fileName);
  if (!spec.initialFolder.empty()) return spec.initialFolder;
  return std::string(".");
}

// The first widget of type W in the window, depth first.
template <typename W>
W* findWidget(Fl_Group& group) {
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* child = group.child(i);
    if (auto* found = dynamic_cast<W*>(child)) return found;
    if (auto* inner = child->as_group())
      if (auto* found = findWidget<W>(*inner)) return found;
  }
  return nullptr;
}

}  // namespace

namespace {

// The longer side of the picture the preview scales down from: more than
// the chooser's preview box ever shows.
constexpr int kPreviewSide = 512;

// Stands before FLTK's own readers: a file that fails our header check
// becomes an empty picture of 1 x 1 clear pixel, so the preview shows
// nothing and no reader of FLTK's decodes it; a JPEG is decoded here at a
// reduced size; any other file goes on to them.
Fl_Image* previewReader(const char* name, uchar* header, int headerLength) {
  static NativeFiles files;
  if (previewVerdict(files, name) != PreviewVerdict::Shown) {
    static const uchar kClear[4] = {0, 0, 0, 0};
    return new Fl_RGB_Image(kClear, 1, 1, 4);
  }
  if (headerLength >= 2 && header[0] == 0xFF && header[1] == 0xD8) return reducedJpeg(name, kPreviewSide);
  return nullptr;
}

}  // namespace

void registerPictureReaders() {
  static const bool registered = [] {
    // FLTK asks its readers in the order they came: ours comes first.
    Fl_Shared_Image::add_handler(previewReader);
    fl_register_images();
    return true;
  }();
  (void)registered;
}

std::string caseFreePattern(const std::vector<std::string>& patterns) {
  const bool allExtensions = std::all_of(patterns.begin(), patterns.end(), [](const std::string& p) {
    return p.size() > 2 && p.compare(0, 2, "*.") == 0;
  });
  std::string joined;
  for (const auto& p : patterns) {
    if (!joined.empty()) joined += ",";
    joined += eitherCase(allExtensions ? p.substr(2) : p);
  }
  if (patterns.size() == 1) return allExtensions ? "*." + joined : joined;
  return allExtensions ? "*.{" + joined + "}" : "{" + joined + "}";
}

std::vector<ChooserFilter> chooserFilters(const std::string& filter) {
  const auto parts = split(filter, '|');
  std::vector<ChooserFilter> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> patterns;
    for (auto& p : split(parts[i + 1], ';'))
      if (!p.empty()) patterns.push_back(p);
    if (!patterns.empty()) filters.push_back({parts[i], caseFreePattern(patterns)});
  }
  return filters;
}

FileChooser::FileChooser(const FileDialogSpec& spec, bool save)
    : filters_(chooserFilters(spec.filter)), defaultExtension_(spec.defaultExtension) {
  registerPictureReaders();
  const std::string folder = startFolder(spec);
  const std::string title = !spec.title.empty() ? spec.title : save ? "Save As" : "Open";
  chooser_ = std::make_unique<Fl_File_Chooser>(folder.c_str(), "*", save ? Fl_File_Chooser::CREATE
                                                                           : Fl_File_Chooser::SINGLE,
                                               title.c_str());
  // The chooser keeps the pointer it was given for its title: the window
  // gets a copy of its own, as the local string goes at the end of this
  // constructor.
  window().copy_label(title.c_str());
  // The chooser keeps its filter menu and file list to itself; they are
  // found in its window so that the menu can show the captions as written
  // while the list gets the pattern that ignores letter case.
  filterMenu_ = findWidget<Fl_Choice>(window());
  fileList_ = findWidget<Fl_File_Browser>(window());
  // The file name box follows the folders of a typed path through the
  // chooser's own callback, which is kept and run after ours.
  if ((nameBox_ = findWidget<Fl_File_Input>(window()))) {
    nameTyped_ = nameBox_->callback();
    nameTypedData_ = nameBox_->user_data();
    nameBox_->callback(onNameTyped, this);
  }
  if (filterMenu_ && fileList_ && !filters_.empty()) {
    filterMenu_->clear();
    for (std::size_t i = 0; i < filters_.size(); ++i) {
      // replace() takes the caption as it stands: add() would read "/" and
      // "&" in it as menu syntax.
      const int item = filterMenu_->add(std::to_string(i).c_str());
      filterMenu_->replace(item, filters_[i].caption.c_str());
    }
    filterMenu_->callback(onFilterChosen, this);
    filterMenu_->value(std::clamp(spec.filterIndex - 1, 0, static_cast<int>(filters_.size()) - 1));
    applyFilter();
  }
  if (!spec.fileName.empty()) chooser_->value(spec.fileName.c_str());
}

FileChooser::~FileChooser() = default;

Fl_Window& FileChooser::window() const {
  // The chooser's window is private; its public preview button lives in it.
  return *chooser_->previewButton->window();
}

void FileChooser::onNameTyped(Fl_Widget* box, void* self) {
  auto& chooser = *static_cast<FileChooser*>(self);
  chooser.anchorTypedPath();
  if (chooser.nameTyped_) chooser.nameTyped_(box, chooser.nameTypedData_);
}

// The chooser's own callback takes the box's text as a path and follows
// its folders as they are typed; two kinds of text lead it astray:
// - A name typed without a folder ("sub/", "cat.jpg") is made a full path
//   against the program's current folder rather than the folder shown, and
//   the cursor stays where it was, so each next letter lands in the middle
//   of that path. Here such a name is made full against the folder shown,
//   with the cursor after it, before the chooser sees it.
// - A path whose only "/" is its first ("/", "/ho") takes the chooser to
//   its list of file systems, which empties the box: the typed "/" is
//   lost, the next "/" opens the rest as a folder of the current one, and
//   what is typed after it lands in the middle ("/home/user/" became
//   "/homeuser/" with the current folder behind it). Here the root is
//   opened as a folder like any other, and the box keeps what was typed.
void FileChooser::anchorTypedPath() {
  std::string typed = nameBox_->value();
  if (typed.empty() || typed[0] == '~' || typed[0] == '$') return;  // the chooser expands these itself
  int position = nameBox_->position(), mark = nameBox_->mark();
  if (typed[0] != '/') {
    const char* shownFolder = chooser_->directory();
    std::string folder = shownFolder ? shownFolder : "";
    if (folder.empty() || folder.back() != '/') folder += '/';
    typed = folder + typed;
    position += static_cast<int>(folder.size());
    mark += static_cast<int>(folder.size());
    nameBox_->value(typed.c_str());
    nameBox_->position(position, mark);
  }
  const int key = Fl::event_key();
  if (key == FL_Enter || key == FL_KP_Enter) return;
  if (typed.find('/', 1) != std::string::npos) return;
  const char* current = chooser_->directory();
  if (current && std::string(current) == "/") return;
  chooser_->directory("/");
  nameBox_->value(typed.c_str());
  nameBox_->position(position, mark);
}

void FileChooser::onFilterChosen(Fl_Widget*, void* self) { static_cast<FileChooser*>(self)->applyFilter(); }

void FileChooser::applyFilter() {
  fileList_->filter(filters_[static_cast<std::size_t>(filterMenu_->value())].pattern.c_str());
  chooser_->rescan_keep_filename();
}

void FileChooser::selectFilter(int index) {
  if (!filterMenu_ || index < 0 || index >= static_cast<int>(filters_.size())) return;
  filterMenu_->value(index);
  applyFilter();
}

void FileChooser::show(const Fl_Window* owner) {
  chooser_->show();
  placeOver(window(), owner);
  Fl::flush();
  const char* folder = chooser_->directory();
  reportFileDialogShown(window().label() ? window().label() : "", folder ? folder : "");
}

std::optional<std::string> FileChooser::waitForChoice() {
  while (chooser_->shown()) Fl::wait();
  const auto chosen = choice();
  reportFileDialogClosed(chosen.value_or(""));
  return chosen;
}

std::optional<std::string> FileChooser::choice() const {
  if (chooser_->count() == 0 || !chooser_->value()) return std::nullopt;
  std::string chosen = chooser_->value();
  if (chosen.empty()) return std::nullopt;
  if (!defaultExtension_.empty() && paths::extensionOf(chosen).empty()) chosen += "." + defaultExtension_;
  return chosen;
}

std::vector<std::string> FileChooser::listing() const {
  std::vector<std::string> names;
  if (!fileList_) return names;
  for (int i = 1; i <= fileList_->size(); ++i)
    if (const char* text = fileList_->text(i)) names.emplace_back(text);
  return names;
}

std::vector<std::string> FileChooser::filterCaptions() const {
  std::vector<std::string> captions;
  if (!filterMenu_) return captions;
  for (int i = 0; i < filterMenu_->size(); ++i)
    if (const char* text = filterMenu_->text(i)) captions.emplace_back(text);
  return captions;
}

}  // namespace tx::platform
