// A stand-in MAPI32.DLL for the mail tests, put beside the test program:
// MAPISendMail writes what it was handed to the file that TX_MAPI_RECORD
// names (one "field=value" a line, texts as they came, in the ANSI code
// page) and reports success, as a mail program would after the user sent.
// The record appears whole (it is written beside and renamed), for tests
// that wait for it. With TX_MAPI_HOLD naming a file, the call then stays,
// as a compose window does, until that file exists.
#include <windows.h>
#include <mapi.h>

#include <cstdio>
#include <string>

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage message,
                                                          FLAGS flags, ULONG reserved) {
  char path[MAX_PATH];
  if (GetEnvironmentVariableA("TX_MAPI_RECORD", path, MAX_PATH) == 0) return MAPI_E_FAILURE;
  const std::string part = std::string(path) + ".part";
  std::FILE* out = std::fopen(part.c_str(), "wb");
  if (!out) return MAPI_E_FAILURE;
  const auto text = [](const char* s) { return std::string(s ? s : "(none)"); };
  std::fprintf(out, "session=%llu\nflags=%lu\nreserved=%lu\n", static_cast<unsigned long long>(session),
               static_cast<unsigned long>(flags), static_cast<unsigned long>(reserved));
  std::fprintf(out, "subject=%s\nbody=%s\n", text(message->lpszSubject).c_str(), text(message->lpszNoteText).c_str());
  std::fprintf(out, "recipients=%lu\n", static_cast<unsigned long>(message->nRecipCount));
  for (ULONG i = 0; i < message->nFileCount; ++i)
    std::fprintf(out, "attachment=%s position=%ld\n", text(message->lpFiles[i].lpszPathName).c_str(),
                 static_cast<long>(message->lpFiles[i].nPosition));
  std::fclose(out);
  if (!MoveFileExA(part.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return MAPI_E_FAILURE;
  char hold[MAX_PATH];
  if (GetEnvironmentVariableA("TX_MAPI_HOLD", hold, MAX_PATH) != 0)
    while (GetFileAttributesA(hold) == INVALID_FILE_ATTRIBUTES) Sleep(20);
  return SUCCESS_SUCCESS;
}
