#pragma once
// A whole program on test faces: the platform fixture with the program's
// forms on top.
#include <memory>

#include "app/application.h"
#include "support/platform_fixture.h"

namespace tx::testing {

template <class ShellFace = platform::RecordingShell>
struct AppFixtureOf : PlatformFixtureOf<ShellFace> {
  std::unique_ptr<app::Application> app;

  explicit AppFixtureOf(const std::string& programFile = {}) : PlatformFixtureOf<ShellFace>(programFile) {
    app = std::make_unique<app::Application>(this->platform);
  }
  app::Tpfmain& main() { return app->pfmain; }
  options::Toptmenu& options() { return app->optmenu; }
};

using AppFixture = AppFixtureOf<>;

}  // namespace tx::testing
