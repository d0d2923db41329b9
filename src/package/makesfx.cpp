// The self-extracting puzzle program: the stub, the configuration block and
// a one-member zip archive holding the container as "puzzle.exe".
#include "app/main_window.h"
#include "package/sfx_config.h"
#include "platform/paths.h"
#include "zip/zip_writer.h"

namespace tx::app {

void Tpfmain::makesfx() {
  auto& files = platform.files;
  const std::string output = exefile;
  // Only held for a moment: the self-extractor writes under the output path itself.
  zip.SetZipName(paths::changeExtension(output, ".zip"));
  zip.FilesList.push_back(tempexefile);
  zip.SetStorePaths(false);

  package::TSFXConfig config;
  config.UserCanDisableCmdLine = false;
  config.UserCanChooseFiles = false;
  config.UserCanChangeOverwrite = false;
  config.OverwriteMode = package::TsfxOverwriteMode::omAlways;
  config.AutoExtract = true;
  config.Caption = "";
  config.DefaultPath = "";
  config.CmdLine = paths::fileNamePart(tempexefile);
  config.InfoText = "";
  config.InfoTitle = "";
  config.BuildConfigBlock();

  const std::string stub = package::companionPaths(files.programFolder(), puzzleSystem).stub;
  // A rebuild replaces the old program rather than updating it.
  if (files.fileExists(output)) files.deleteFile(output);
  zip.MakeSelfExtractor(stub, output, config.ConfigBlock());
  // The program runs where it lands: by a double click or as ./Cat.exe.
  files.makeExecutable(output);
}

}  // namespace tx::app
