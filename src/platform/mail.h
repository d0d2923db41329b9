#pragma once
// Handing a prepared message to the user's e-mail program, which shows it
// in its compose window for the user to finish and send. The message has
// the shape of a Simple MAPI message: recipients by class with "SMTP:"
// addresses, attachments by path, a subject and a note text.
//
// The Linux face asks the desktop for the registered handler of mailto
// addresses (xdg-mime) and hands messages over through xdg-email. The
// Windows face reads the default mail program from the registry and hands
// messages over through Simple MAPI (MAPISendMail of MAPI32.DLL).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tx::platform {

enum class RecipientClass : std::uint32_t { To = 1, Cc = 2, Bcc = 3 };

// One recipient: the text as given and the address "SMTP:" + text.
struct MailRecipient {
  RecipientClass recipientClass = RecipientClass::To;
  std::string name;
  std::string address;
};

// One attachment. `position` -1: no place in the body is given.
struct MailAttachment {
  std::string pathName;
  std::int32_t position = -1;
};

struct MailMessage {
  std::string subject;
  std::string noteText;
  std::vector<MailRecipient> recipients;
  std::vector<MailAttachment> files;
};

// Outcomes of a hand-over, numbered as Simple MAPI numbers them.
namespace mailresult {
inline constexpr int kSuccess = 0;
inline constexpr int kUserAbort = 1;  // also: no mail hand-off service on this system
inline constexpr int kFailure = 2;
inline constexpr int kAttachmentNotFound = 11;
inline constexpr int kAttachmentOpenFailure = 12;
}  // namespace mailresult

// Runs, on a thread of the mail service's own, with a result other than
// success that became known after the hand-over.
using LateMailResult = std::function<void(int result)>;

class MailClient {
 public:
  virtual ~MailClient() = default;
  // The name under which the desktop's default mail program is registered;
  // empty when none is.
  virtual std::string defaultMailHandler() = 0;
  // Whether messages with attachments can be handed over at all.
  virtual bool mapiAvailable() = 0;
  // Whether the default mail program is one that a message with files
  // attached is handed to, rather than a "mailto:" address that carries
  // text only.
  virtual bool takesAttachments() = 0;
  // Hands the message to the mail program and returns at once, while the
  // mail program shows it for as long as the user likes. Success: it was
  // handed over; any other result is a failure known at once. A failure
  // that can only be known later (the hand-over found no mail program, the
  // attachment could not be read) reaches `later`. A mail program that
  // ended badly after it showed the message is not reported: nobody can
  // tell from here whether the user sent it.
  virtual int sendMail(const MailMessage& message, LateMailResult later = {}) = 0;
};

#ifdef _WIN32
class WindowsMailClient : public MailClient {
 public:
  WindowsMailClient() = default;
  ~WindowsMailClient() override;
  WindowsMailClient(const WindowsMailClient&) = delete;
  WindowsMailClient& operator=(const WindowsMailClient&) = delete;

  // The default value of HKEY_LOCAL_MACHINE\Software\Clients\Mail; empty
  // when the key or a text value is missing.
  std::string defaultMailHandler() override;
  // The system declares Simple MAPI present: the value "MAPI" of
  // HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows Messaging Subsystem is
  // the text "1". Decided once per object.
  bool mapiAvailable() override;
  // The system declares Simple MAPI present and the default mail program
  // offers it: its key under Software\Clients\Mail names the library that
  // serves it ("DLLPathEx" or "DLLPath"), whatever the program is called.
  bool takesAttachments() override;
  // MAPISendMail of MAPI32.DLL (loaded on the first send, from the program's
  // folder or the system folder, never the current one), with no session,
  // the flags MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG (11), texts in
  // the system's ANSI code page. Without the library or its entry the
  // result is that of a cancelled send.
  // The call runs on a thread of its own with no parent window, so the
  // program's windows keep answering while the compose window is open.
  int sendMail(const MailMessage& message, LateMailResult later = {}) override;

 private:
  std::optional<bool> mapiDeclared_;
  void* library_ = nullptr;  // HMODULE
  void* sendMail_ = nullptr;
  bool libraryTried_ = false;
};
#else
class LinuxMailClient : public MailClient {
 public:
  // `xdg-mime query default x-scheme-handler/mailto`, without its line end.
  std::string defaultMailHandler() override;
  // xdg-email is found on PATH; looked up on the first call only.
  bool mapiAvailable() override;
  // The desktop names a default mail program and xdg-email is there to hand
  // it a message with files: whatever the program is called.
  bool takesAttachments() override;
  // Starts xdg-email with --subject, --body, one --attach per attachment,
  // --cc and --bcc for those recipients and the To addresses last, and
  // watches its exit status.
  int sendMail(const MailMessage& message, LateMailResult later = {}) override;

 private:
  std::optional<std::string> xdgEmail();
  std::optional<std::optional<std::string>> xdgEmail_;
};

// The argument vector that hands `message` to xdg-email (program name first).
std::vector<std::string> xdgEmailArguments(const std::string& program, const MailMessage& message);
// What an exit status of xdg-email tells: success unless it says that no
// mail program was started or an attachment was not there to read.
int resultOfXdgEmailExit(int exitCode);
#endif

// The process-wide face of this system, for code that was given no other.
MailClient& systemMailClient();

}  // namespace tx::platform
