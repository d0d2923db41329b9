#pragma once
// The Win32 face of the UI: MessageBoxW, the common file dialogs, the
// system's hourglass and letting pending messages through with
// PeekMessageW. Boxes and dialogs belong to the window that opens them (the
// modal dialog when one is shown, else the main window) and open centred
// over it. Texts are UTF-8 here and UTF-16 at every Windows call.
#include <windows.h>

#include <functional>

#include "platform/ui.h"

namespace tx::platform {

class Win32Ui : public Ui {
 public:
  Win32Ui();
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
  std::optional<std::string> openFileDialog(const FileDialogSpec& spec) override;
  std::optional<std::string> saveFileDialog(const FileDialogSpec& spec) override;
  void setCursor(Cursor cursor) override;
  Cursor cursor() const override { return cursor_; }
  void processMessages() override;
  // Posted to a message-only window of this thread, so that every message
  // loop runs it, a modal box's or a dialog's included.
  void post(std::function<void()> task) override;

  // Runs before pending messages are let through, so that the windows show
  // the state of their forms while long work goes on.
  std::function<void()> beforeMessages;
  // Offers a pending message to the windows' own keyboard handling (Tab,
  // Escape, arrow keys); true when they took it.
  std::function<bool(MSG&)> keyboardMessage;
  // The window that boxes and dialogs belong to when none of ours is active.
  HWND mainWindow = nullptr;
  // Draws the picture at `path` fitted into a bitmap of that size, for the
  // preview of an open dialog that asks for one; nothing when the file is
  // no picture that loads. The dialog owns the bitmap it is given.
  std::function<HBITMAP(const std::string& path, int width, int height)> picturePreview;

 private:
  HWND owner() const;
  std::optional<std::string> runFileDialog(const FileDialogSpec& spec, bool save);
  Cursor cursor_ = Cursor::Default;
  HWND postbox_ = nullptr;
};

// The common dialogs' filter: the "Description|pattern|..." text with each
// bar a NUL and the whole ended by two NULs.
std::wstring nativeFilter(const std::string& filter);

}  // namespace tx::platform
