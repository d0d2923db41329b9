// RozURI32.bin for Windows: the front of every Windows self-extracting
// puzzle program. A GUI program: questions and errors appear in message
// boxes, never in a console window.
//
// For its tests only: when TX_SFX_MESSAGES names a file, every message is
// appended to it as one UTF-8 line and each question is answered no, so that
// no box waits for a click.
#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "formats/damaged_puzzle.h"
#include "self_extract.h"
#include "sfx_error.h"
#include "wide_text.h"

namespace {

using namespace tx::sfxstub;

constexpr const wchar_t* kCaption = L"RozURI32";

class WindowsUser final : public StubUser {
 public:
  WindowsUser() : messageFile_(environmentValue(L"TX_SFX_MESSAGES")) {}

  bool confirm(const std::string& question) override {
    if (!messageFile_.empty()) {
      record("question: " + question);
      return false;
    }
    std::string text = question;
    if (const auto mark = text.rfind(" [y/N]"); mark != std::string::npos) text.erase(mark);
    return MessageBoxW(nullptr, widen(text).c_str(), caption().c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }

  void inform(const SfxConfig& config) override {
    caption_ = widen(config.caption);
    std::string text = config.infoTitle;
    if (!config.infoText.empty()) text += (text.empty() ? "" : "\n\n") + config.infoText;
    if (text.empty()) return;
    if (!messageFile_.empty()) return record("information: " + text);
    MessageBoxW(nullptr, widen(text).c_str(), caption().c_str(), MB_OK | MB_ICONINFORMATION);
  }

  // A damaged file is explained in plain words first, with the detail
  // below; other failures say what could not be done.
  void fail(const std::string& why, bool damaged) {
    const std::string text =
        damaged ? tx::formats::damagedPuzzleMessage(why) : "This puzzle cannot be unpacked:\n" + why + ".";
    if (!messageFile_.empty()) return record("error: " + oneLine(text));
    MessageBoxW(nullptr, widen(text).c_str(), caption().c_str(), MB_OK | MB_ICONERROR);
  }

 private:
  std::wstring caption() const { return caption_.empty() ? kCaption : caption_; }

  // The test channel keeps one line per message: the line break becomes " | ".
  static std::string oneLine(std::string text) {
    for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, " | ");
    return text;
  }

  // A line lost here fails a test with nothing to go on (one was lost once
  // in a whole run of the tests, the program's exit status right, its
  // message missing), so a file that will not open at once is tried again
  // for a moment, and what stopped it is written to standard error, which
  // a test shows beside its failure.
  void record(const std::string& line) {
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kRecordAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
      if (attempt != 0) Sleep(kRecordPauseMs);
      file = CreateFileW(messageFile_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    const std::string text = line + "\n";
    if (file == INVALID_HANDLE_VALUE) return toStandardError("cannot be opened", text);
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
      toStandardError("cannot be written", text);
    CloseHandle(file);
  }
  // Through the handle rather than the C library's streams, which would
  // make the stub a sixth larger.
  static void toStandardError(const char* what, const std::string& text) {
    const std::string report =
        std::string("TX_SFX_MESSAGES ") + what + " (error " + std::to_string(GetLastError()) + "): " + text;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  }
  static constexpr int kRecordAttempts = 20;
  static constexpr DWORD kRecordPauseMs = 50;

  std::wstring messageFile_;
  std::wstring caption_;
};

std::string ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw SfxError("cannot find the program's own file");
    if (length < path.size()) return narrow(path.substr(0, length));
    path.resize(path.size() * 2);
  }
}

// The arguments the self-extractor was given, passed on to the puzzle.
std::vector<std::string> extraArguments() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> extra;
  for (int i = 1; args && i < count; ++i) extra.push_back(narrow(args[i]));
  LocalFree(args);
  return extra;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  WindowsUser user;
  try {
    if (const auto status = selfExtract(ownPath(), extraArguments(), user)) return *status;
    return kStubFailed;  // the user said no: nothing was extracted
  } catch (const SfxError& error) {
    user.fail(error.what(), error.kind() == SfxError::Kind::Damaged);
  } catch (const std::exception& error) {
    user.fail(error.what(), false);
  } catch (...) {
    user.fail("unexpected failure", false);
  }
  return kStubFailed;
}
