#pragma once
// The recording test face of the mail service: a configurable default mail
// handler and availability, a scripted result, and every message it was given.
#include <optional>
#include <string>
#include <vector>

#include "platform/mail.h"
#include "platform/paths.h"

namespace tx::platform {

class RecordingMailClient : public MailClient {
 public:
  std::string handler;
  bool available = true;
  int result = mailresult::kSuccess;
  int handlerQueries = 0;
  std::vector<MailMessage> sent;

  std::string defaultMailHandler() override {
    ++handlerQueries;
    return handler;
  }
  bool mapiAvailable() override { return available; }
  // Unless a test says otherwise, a program whose name contains "outlook"
  // takes attachments and any other does not. Which programs really do is
  // each face's own rule, tested with that face.
  std::optional<bool> attaches;
  bool takesAttachments() override {
    if (attaches) return *attaches;
    return paths::lowerAZ(defaultMailHandler()).find("outlook") != std::string::npos;
  }
  // A result that the hand-over learns only after it returned.
  std::optional<int> lateResult;
  int sendMail(const MailMessage& message, LateMailResult later = {}) override {
    sent.push_back(message);
    if (result == mailresult::kSuccess && lateResult && later) later(*lateResult);
    return result;
  }
};

}  // namespace tx::platform
