/*
 * Runs the one-file e-mail page as one step of a build. It decides whether the page is written,
 * writes it beside the build's page, and turns writeMailPage's status into a summary paragraph or
 * a refusal.
 */
#include "make/mail_page_step.h"

#include "make/mail_page.h"
#include "make/summaries.h"
#include "picture/picture.h"

namespace tx::make {

bool writesMailPage(const BuildRequest& request) {
  const auto kind = picture::pictureKindForPath(request.picture);
  // Metafiles are excluded here, matching writeMailPage's Metafile status, so the build does not
  // list a page it will never write.
  return request.mailPage && kind != picture::PictureKind::Metafile && kind != picture::PictureKind::EnhancedMetafile;
}

MailPageStep writeMailPageStep(platform::Platform& platform, const BuildRequest& request,
                               const std::string& outputFolder, const std::string& htmlfile, bool wholePuzzle) {
  MailPageStep step;
  const MailPageRequest page{outputFolder + mailPageName(htmlfile), request.page, request.picture,
                             request.programFolder};
  const MailPageOutcome outcome = writeMailPage(platform.files, page);
  // Only Written records the page's path. Metafile adds a paragraph and no failure. The two
  // failing statuses fall through to the refusal below.
  switch (outcome.status) {
    case MailPageOutcome::Status::Written:
      step.mailpagefile = page.path;
      step.paragraph = mailPageParagraph(page.path, outcome.size, outcome.scaled, wholePuzzle);
      return step;
    case MailPageOutcome::Status::Metafile:
      step.paragraph = noMailPageForMetafileParagraph();
      return step;
    case MailPageOutcome::Status::PictureUnreadable:
    case MailPageOutcome::Status::NotWritten:
      break;
  }
  // The other outputs are already written, so the refusal says they stand.
  step.failure = Refusal{outcome.problem + "  The one-file page for e-mail was not made; the other files were.",
                         "One-File Page Not Written"};
  return step;
}

}  // namespace tx::make
