// The writer's self-extractor road: a stub program (and, when given, the
// block it reads) goes in front of the archive, and every offset of the
// archive counts from the first byte of the stub.
#include <memory>

#include "platform/paths.h"
#include "zip/zip_writer.h"

namespace tx::zip {

namespace paths = tx::paths;
using tx::platform::OpenMode;

int TZADEva::MakeSelfExtractor(const std::string& stubPath, const std::string& outputPath,
                               std::span<const std::uint8_t> block) {
  if (outputPath.empty() || stubPath.empty()) return 0;
  if (files_.fileExists(outputPath) && paths::equalsIgnoringCaseAZ(paths::extensionOf(outputPath), "zip"))
    SFXExeName = paths::changeExtension(outputPath, ".exe");
  SetZipName(outputPath);
  // "tmpstub.exe" is made new in a folder of its own, so that nothing
  // planted in the shared temporary folder can be written through or
  // swapped in; the folder goes with it on every path.
  std::unique_ptr<platform::PrivateFolder> scratch;
  try {
    if (!block.empty()) {
      scratch = std::make_unique<platform::PrivateFolder>(files_, TemporaryFolder(), "tx-sfx-");
      const std::string tmpStub = scratch->path() + "tmpstub.exe";
      BufferedStream stub(files_.open(stubPath, OpenMode::Read), stubPath);
      auto prefix =
          std::make_unique<BufferedStream>(files_.open(tmpStub, OpenMode::CreateNew), tmpStub, FlushFilesOnClose);
      copyStream(stub, *prefix);
      prefix->write(block);
      stub.close();
      prefix->seek(0);
      SFXPrefix = std::move(prefix);
    } else {
      SFXPrefix = std::make_unique<BufferedStream>(files_.open(stubPath, OpenMode::Read), stubPath);
    }
  } catch (...) {
    // Nothing is left behind when the prefix cannot be made.
    SFXPrefix.reset();
    SFXExeName.clear();
    throw;
  }
  const auto finish = [&] {
    MakingSFX = false;
    SFXPrefix.reset();
    SFXExeName.clear();
    scratch.reset();
  };
  MakingSFX = true;
  int added = 0;
  try {
    added = Zip();
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return added;
}

}  // namespace tx::zip
