#pragma once
// Independent readers for the archives that the tests write: Debian's
// "unzip -t" and Python's zipfile. Neither shares code with our writer,
// so an archive that both accept is a real zip archive. The Windows runs
// of the suites have neither program; there both checks are made by a
// zlib-based reader of the tests' own (zlib_zip_reader.h).
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#ifdef _WIN32
#include "zlib_zip_reader.h"
#endif

namespace tx::testing {

struct ReadMember {
  std::string name;
  int method = -1;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t headerOffset = 0;
  int flags = 0;
  int internalAttributes = 0;
  std::uint64_t externalAttributes = 0;
  std::uint32_t crcOfData = 0;  // computed by Python over the bytes it read
  std::string data;             // the member's bytes, as hex, when small
};

struct PythonReading {
  bool ok = false;
  std::string error;
  std::string comment;
  std::vector<ReadMember> members;
  const ReadMember* find(const std::string& name) const {
    for (const auto& m : members)
      if (m.name == name) return &m;
    return nullptr;
  }
};

#ifdef _WIN32
// As unzip -t: every member decodes and checks, and no bytes stand before
// the archive unaccounted for.
inline bool unzipTestPasses(const std::string& archive, std::string* output = nullptr) {
  const ZlibReading reading = readWithZlib(archive);
  if (output) *output = reading.error;
  return reading.ok && reading.unaccountedPrefix == 0;
}

inline PythonReading readWithPython(const std::string& archive) {
  const ZlibReading zlibReading = readWithZlib(archive);
  PythonReading reading;
  reading.ok = zlibReading.ok;
  reading.error = zlibReading.error;
  reading.comment = zlibReading.comment;
  for (const auto& m : zlibReading.members)
    reading.members.push_back({m.name, m.method, m.size, m.compressedSize, m.headerOffset, m.flags,
                               m.internalAttributes, m.externalAttributes, m.crcOfData,
                               m.data.size() <= 4096 ? m.data : std::string()});
  return reading;
}

// The members' names, one a line, as "unzip -Z1" lists them.
inline std::string memberNames(const std::string& archive) {
  std::string names;
  for (const auto& m : readWithZlib(archive).members) names += m.name + "\n";
  return names;
}

// One member's bytes, as "unzip -p" writes them.
inline std::string memberBytes(const std::string& archive, const std::string& name) {
  for (const auto& m : readWithZlib(archive).members)
    if (m.name == name) return m.data;
  return {};
}
#else
// "unzip -t" exits 0 only when every member tests good and nothing in the
// archive's layout drew a warning (such as bytes before the archive that
// its offsets do not account for).
inline bool unzipTestPasses(const std::string& archive, std::string* output = nullptr) {
  const auto result = tx::platform::runAndCapture({"unzip", "-t", archive});
  if (output) *output = result.output;
  // An archive without members draws unzip's one warning, and only that.
  const bool emptyArchive = result.exitCode == 1 && result.output.find("zipfile is empty") != std::string::npos &&
                            result.output.find("error") == std::string::npos;
  return result.exitCode == 0 || emptyArchive;
}

inline PythonReading readWithPython(const std::string& archive) {
  static const char* kScript = R"PY(
import sys, zipfile, zlib
try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        bad = z.testzip()
        if bad is not None:
            print("ERROR\tbad member " + bad); sys.exit(0)
        print("OK\t" + z.comment.decode('latin-1').replace('\t', ' '))
        for i in z.infolist():
            data = z.read(i)
            print("M\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s" % (i.filename, i.compress_type, i.file_size,
                  i.compress_size, i.header_offset, i.flag_bits, i.internal_attr, i.external_attr,
                  zlib.crc32(data) & 0xffffffff, data.hex() if len(data) <= 4096 else ""))
except Exception as e:
    print("ERROR\t%s: %s" % (type(e).__name__, e))
)PY";
  const auto result = tx::platform::runAndCapture({"python3", "-c", kScript, archive});
  PythonReading reading;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.empty()) continue;
    if (f[0] == "ERROR") reading.error = f.size() > 1 ? f[1] : "error";
    if (f[0] == "OK") {
      reading.ok = true;
      reading.comment = f.size() > 1 ? f[1] : "";
    }
    if (f[0] == "M" && f.size() >= 10) {
      ReadMember m;
      m.name = f[1];
      m.method = std::stoi(f[2]);
      m.size = std::stoull(f[3]);
      m.compressedSize = std::stoull(f[4]);
      m.headerOffset = std::stoull(f[5]);
      m.flags = std::stoi(f[6]);
      m.internalAttributes = std::stoi(f[7]);
      m.externalAttributes = std::stoull(f[8]);
      m.crcOfData = static_cast<std::uint32_t>(std::stoul(f[9]));
      if (f.size() > 10) {
        for (std::size_t i = 0; i + 1 < f[10].size(); i += 2)
          m.data += static_cast<char>(std::stoi(f[10].substr(i, 2), nullptr, 16));
      }
      reading.members.push_back(m);
    }
  }
  if (reading.error.empty() && !reading.ok) reading.error = "python printed nothing (exit " + std::to_string(result.exitCode) + ")";
  if (!reading.error.empty()) reading.ok = false;
  return reading;
}

inline std::string memberNames(const std::string& archive) {
  return tx::platform::runAndCapture({"unzip", "-Z1", archive}).output;
}

inline std::string memberBytes(const std::string& archive, const std::string& name) {
  return tx::platform::runAndCapture({"unzip", "-p", archive, name}).output;
}
#endif

}  // namespace tx::testing
