// The Windows face of the mail hand-off: the default mail program from the
// registry, and Simple MAPI's MAPISendMail from MAPI32.DLL, loaded at run
// time. Simple MAPI's records take texts in the ANSI code page, so every
// text is converted from UTF-8 for the call and kept alive until it returns.
#include <windows.h>
#include <mapi.h>
#include <objbase.h>

#include <deque>
#include <system_error>
#include <thread>

#include "formats/wide_text.h"
#include "platform/mail.h"

namespace tx::platform {

namespace {

// A text value of a key under HKEY_LOCAL_MACHINE (`name` null: the default
// value); nothing when the key or a text value is not there.
std::optional<std::wstring> machineText(const wchar_t* key, const wchar_t* name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  std::optional<std::wstring> text;
  if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
        ERROR_SUCCESS) {
      value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
      text = value;
    }
  }
  RegCloseKey(opened);
  return text;
}

// UTF-8 to the ANSI code page, through UTF-16.
std::string toAnsi(const std::string& text) { return wide::narrow(wide::widen(text), CP_ACP); }

// The Simple MAPI records of one message with the texts they point to.
class MapiRecords {
 public:
  explicit MapiRecords(const MailMessage& message) {
    for (const auto& recipient : message.recipients) {
      MapiRecipDesc entry{};
      entry.ulRecipClass = static_cast<ULONG>(recipient.recipientClass);
      entry.lpszName = keep(recipient.name);
      entry.lpszAddress = keep(recipient.address);
      recipients_.push_back(entry);
    }
    for (const auto& file : message.files) {
      MapiFileDesc entry{};
      entry.nPosition = static_cast<ULONG>(file.position);
      entry.lpszPathName = keep(file.pathName);
      files_.push_back(entry);
    }
    message_.lpszSubject = keep(message.subject);
    message_.lpszNoteText = keep(message.noteText);
    message_.lpOriginator = &originator_;
    message_.nRecipCount = static_cast<ULONG>(recipients_.size());
    message_.lpRecips = recipients_.empty() ? nullptr : recipients_.data();
    message_.nFileCount = static_cast<ULONG>(files_.size());
    message_.lpFiles = files_.empty() ? nullptr : files_.data();
  }
  MapiRecords(const MapiRecords&) = delete;
  MapiRecords& operator=(const MapiRecords&) = delete;

  MapiMessage* message() { return &message_; }

 private:
  // A deque never moves what it holds, so the pointers stay good.
  char* keep(const std::string& text) { return texts_.emplace_back(toAnsi(text)).data(); }

  std::deque<std::string> texts_;
  std::vector<MapiRecipDesc> recipients_;
  std::vector<MapiFileDesc> files_;
  MapiRecipDesc originator_{};
  MapiMessage message_{};
};

}  // namespace

WindowsMailClient::~WindowsMailClient() {
  if (library_) FreeLibrary(static_cast<HMODULE>(library_));
}

std::string WindowsMailClient::defaultMailHandler() {
  return wide::narrow(machineText(L"Software\\Clients\\Mail", nullptr).value_or(L""));
}

// A mail program that offers Simple MAPI names the library that serves it
// under its own key, HKEY_LOCAL_MACHINE\Software\Clients\Mail\<name>: the
// system's MAPI32.DLL hands MAPISendMail on to that library, and without it
// reports a failure of its own instead of showing a compose window. A name
// with a "\" would reach another program's key, so it names none.
bool WindowsMailClient::takesAttachments() {
  if (!mapiAvailable()) return false;
  const std::wstring name = machineText(L"Software\\Clients\\Mail", nullptr).value_or(L"");
  if (name.empty() || name.find(L'\\') != std::wstring::npos) return false;
  const std::wstring key = L"Software\\Clients\\Mail\\" + name;
  for (const wchar_t* value : {L"DLLPathEx", L"DLLPath"})
    if (!machineText(key.c_str(), value).value_or(L"").empty()) return true;
  return false;
}

bool WindowsMailClient::mapiAvailable() {
  if (!mapiDeclared_)
    mapiDeclared_ = machineText(L"SOFTWARE\\Microsoft\\Windows Messaging Subsystem", L"MAPI") == L"1";
  return *mapiDeclared_;
}

int WindowsMailClient::sendMail(const MailMessage& message, LateMailResult later) {
  if (!libraryTried_) {
    libraryTried_ = true;
    // The program's folder and the system folder only: a MAPI32.DLL left in
    // the current folder (a download folder, say) is never loaded.
    HMODULE library =
        LoadLibraryExW(L"MAPI32.DLL", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    library_ = library;
    if (library) sendMail_ = reinterpret_cast<void*>(GetProcAddress(library, "MAPISendMail"));
  }
  if (!sendMail_) return mailresult::kUserAbort;
  const auto send = reinterpret_cast<LPMAPISENDMAIL>(sendMail_);
  // MAPISendMail with its dialog returns only when the user closes the
  // compose window, so it runs on a thread of its own. It is given no
  // parent window: a window of this thread owned by a dialog of that one
  // would tie the two threads' input together and freeze the window again.
  try {
    std::thread([send, message, later = std::move(later)] {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      int result = 0;
      {
        MapiRecords records(message);
        constexpr FLAGS kFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;  // 11
        result = static_cast<int>(send(0, 0, records.message(), kFlags, 0));
      }
      // MAPI_E_FAILURE does not say whether the compose window was shown;
      // the mail program may have ended badly after the user sent the message.
      const bool known = result != mailresult::kSuccess && result != mailresult::kFailure;
      if (later && known) later(result);  // before CoUninitialize: the last error is still the call's
      if (SUCCEEDED(com)) CoUninitialize();
    }).detach();
  } catch (const std::system_error&) {
    return mailresult::kFailure;
  }
  return mailresult::kSuccess;
}

MailClient& systemMailClient() {
  static WindowsMailClient client;
  return client;
}

}  // namespace tx::platform
