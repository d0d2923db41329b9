#include "package/makesfx.h"

#include "package/sfx_config.h"
#include "platform/paths.h"
#include "zip/zip_writer.h"

namespace tx::package {

void makesfx(platform::Files& files, zip::TZADEva& zip, const std::string& programFolder, const std::string& exefile,
             const std::string& tempexefile, PuzzleSystem system) {
  const std::string& output = exefile;
  zip.FilesList.push_back(tempexefile);
  zip.SetStorePaths(false);

  TSFXConfig config;
  config.UserCanDisableCmdLine = false;
  config.UserCanChooseFiles = false;
  config.UserCanChangeOverwrite = false;
  config.OverwriteMode = TsfxOverwriteMode::omAlways;
  config.AutoExtract = true;
  config.Caption = "";
  config.DefaultPath = "";
  config.CmdLine = paths::fileNamePart(tempexefile);
  config.InfoText = "";
  config.InfoTitle = "";
  config.BuildConfigBlock();

  const std::string stub = companionPaths(programFolder, system).stub;
  // The new program is built in a private folder beside the old one and
  // renamed over it only when complete: a failed rebuild keeps the old
  // program, and the rename stays on one file system. The self-extractor
  // names the zip writer's archive, once, as the file it writes.
  const platform::PrivateFolder scratch(files, paths::folderPart(output), ".tx-build-");
  const std::string built = scratch.path() + paths::fileNamePart(output);
  zip.MakeSelfExtractor(stub, built, config.ConfigBlock());
  // The program runs where it lands: by a double click or as ./Cat.exe.
  files.makeExecutable(built);
  if (!files.renameFile(built, output)) throw platform::FileError("Cannot create file " + output, output);
}

}  // namespace tx::package
