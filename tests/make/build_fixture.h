#pragma once
// A program ready to make puzzles: a picture in its own folder, every
// companion file in the program folder (the stub under both of its names)
// and the zip writer's temporary folder in the sandbox.
#include "support/app_fixture.h"
#include "support/pictures.h"
#include "zip/zip_writer.h"

namespace tx::testing {

inline const std::string kTestStub = std::string("#!stub\n") + std::string(1000, 'S');

struct BuildFixture : AppFixture {
  std::string pics = root.folder() + "pics/";
  std::string picture = pics + "Cat.BMP";
  std::string scratch = root.folder() + "scratch/";

  explicit BuildFixture(bool companions = true) {
    std::filesystem::create_directories(pics);
    std::filesystem::create_directories(scratch);
    writeBmp(picture, 8, 6);
    if (companions) {
      writeFile(programFolder + "runtime.dll", std::string(4096, 'R'));
      writeFile(programFolder + "puzzle.class", "puzzle.class");
      writeFile(programFolder + "tx.exe", "maker");
      writeFile(programFolder + "RozURI32.bin", kTestStub);
#ifndef _WIN32
      // One file under both names, as in the program folder; Windows names
      // ignore letter case, so there it is one file already.
      std::filesystem::create_symlink("RozURI32.bin", programFolder + "rozuri32.bin");
#endif
    }
    main().zip.TempPath = scratch;
    // The page and summaries of the applet alone; tests of the web player's
    // page tick "Page plays in today's browsers" themselves.
    options().modernpagebox.checked = false;
    // Nor the one-file page for e-mail: its tests tick it.
    options().mailpagebox.checked = false;
  }
  void choose(const std::string& path) { main().mainpicturebox.setText(path); }
  void build(const char* button) { main().click(button); }
  void make() { main().click("compilebutton"); }
  void make(const char* button) {
    build(button);
    make();
  }
  const platform::ShownBox& lastBox() { return ui.boxes().back(); }
};

}  // namespace tx::testing
