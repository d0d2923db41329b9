// tx_bench_deflate: compresses a corpus of files that every Debian machine
// has (licence texts, man pages, program binaries) plus a JPEG, random
// bytes and zeros made here, with our deflate and with zlib's raw deflate
// (windowBits -15, memLevel 8) at levels 1, 6 and 9, in the same run; then
// compares the CRC-32 throughput, and measures the peak resident memory of
// "tessellix-cli zip" on a 200 MB file.
//
// usage: tx_bench_deflate [path-to-tessellix-cli]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "zip/crc32.h"
#include "zip/deflate_engine.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

struct CorpusFile {
  std::string name;
  Bytes data;
};

Bytes readFile(const fs::path& path, std::size_t limit = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  Bytes data(std::istreambuf_iterator<char>(in), {});
  if (data.size() > limit) data.resize(limit);
  return data;
}

// The text of gzip-compressed man pages, read through zlib.
Bytes manPages(std::size_t wanted) {
  Bytes text;
  std::vector<fs::path> pages;
  for (const char* section : {"/usr/share/man/man1", "/usr/share/man/man3", "/usr/share/man/man8"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(section, ec))
      if (e.path().extension() == ".gz") pages.push_back(e.path());
  }
  std::sort(pages.begin(), pages.end());
  for (const auto& page : pages) {
    if (text.size() >= wanted) break;
    gzFile gz = gzopen(page.c_str(), "rb");
    if (!gz) continue;
    char buffer[65536];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0) text.insert(text.end(), buffer, buffer + n);
    gzclose(gz);
  }
  text.resize(std::min(text.size(), wanted));
  return text;
}

Bytes makeJpeg(const fs::path& folder) {
  const fs::path jpeg = folder / "bench.jpg";
  const auto result = tx::platform::runAndCapture(
      {"convert", "-size", "1600x1200", "-seed", "7", "plasma:fractal", "-quality", "90", jpeg.string()});
  if (result.exitCode != 0) return {};
  return readFile(jpeg);
}

std::vector<CorpusFile> corpus(const fs::path& scratch) {
  std::vector<CorpusFile> files;
  Bytes licences;
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator("/usr/share/common-licenses"))
    if (e.is_regular_file()) names.push_back(e.path());
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    const Bytes b = readFile(n);
    licences.insert(licences.end(), b.begin(), b.end());
  }
  files.push_back({"licences (text)", licences});
  files.push_back({"man pages (text)", manPages(4 << 20)});
  for (const char* program : {"/usr/bin/bash", "/usr/bin/perl", "/usr/bin/cmake"})
    if (fs::exists(program)) files.push_back({std::string(program) + " (binary)", readFile(program, 4 << 20)});
  if (Bytes jpeg = makeJpeg(scratch); !jpeg.empty()) files.push_back({"JPEG made by convert", jpeg});
  else std::cout << "(no JPEG: ImageMagick's convert is missing)\n";
  Bytes noise(2 << 20);
  std::mt19937_64 gen(42);
  for (auto& c : noise) c = static_cast<std::uint8_t>(gen());
  files.push_back({"random bytes", noise});
  files.push_back({"zeros", Bytes(4 << 20, 0)});
  return files;
}

class VectorSource : public tx::zip::DeflateSource {
 public:
  explicit VectorSource(const Bytes& data) : data_(data) {}
  std::size_t read(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min(buffer.size(), data_.size() - pos_);
    std::copy_n(data_.data() + pos_, n, buffer.data());
    pos_ += n;
    return n;
  }

 private:
  const Bytes& data_;
  std::size_t pos_ = 0;
};

class VectorSink : public tx::zip::DeflateSink {
 public:
  explicit VectorSink(Bytes& out) : out_(out) {}
  void write(std::span<const std::uint8_t> data) override { out_.insert(out_.end(), data.begin(), data.end()); }

 private:
  Bytes& out_;
};

struct Measure {
  std::size_t size = 0;
  double seconds = 1e30;
};

// Our engine; the member is "stored whole" when coding does not help, so
// the size is the raw size then.
Measure ours(tx::zip::DeflateEngine& engine, const Bytes& data, int level, Bytes& out) {
  Measure m;
  for (int rep = 0; rep < 3; ++rep) {
    out.clear();
    out.reserve(data.size() + data.size() / 8 + 1024);
    tx::zip::TZipHeaderInfo header;
    header.InternalAttributes = 2;
    VectorSource source(data);
    VectorSink sink(out);
    const auto start = Clock::now();
    engine.compress(level, header, source, sink);
    m.seconds = std::min(m.seconds, std::chrono::duration<double>(Clock::now() - start).count());
    m.size = out.size();
  }
  return m;
}

Measure zlibDeflate(const Bytes& data, int level) {
  Measure m;
  Bytes out(compressBound(static_cast<uLong>(data.size())) + 1024);
  for (int rep = 0; rep < 3; ++rep) {
    z_stream zs{};
    const auto start = Clock::now();
    deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    m.size = zs.total_out;
    deflateEnd(&zs);
    m.seconds = std::min(m.seconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return m;
}

bool inflatesBack(const Bytes& compressed, const Bytes& original) {
  if (compressed == original) return true;  // stored whole
  Bytes back(original.size() + 1);
  z_stream zs{};
  inflateInit2(&zs, -15);
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = static_cast<uInt>(compressed.size());
  zs.next_out = back.data();
  zs.avail_out = static_cast<uInt>(back.size());
  const int rc = inflate(&zs, Z_FINISH);
  back.resize(zs.total_out);
  inflateEnd(&zs);
  return rc == Z_STREAM_END && back == original;
}

double mbps(std::size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

void compareLevels(const std::vector<CorpusFile>& files) {
  tx::zip::DeflateEngine engine;
  Bytes out;
  for (int level : {1, 6, 9}) {
    std::printf("\nlevel %d%*s %12s %12s %7s   %9s %9s %6s\n", level, 22, "", "our size", "zlib size", "ratio",
                "our MB/s", "zlib MB/s", "speed");
    std::size_t inTotal = 0, ourTotal = 0, zlibTotal = 0;
    double ourTime = 0, zlibTime = 0;
    for (const auto& f : files) {
      const Measure a = ours(engine, f.data, level, out);
      const bool ok = inflatesBack(out, f.data);
      const Measure z = zlibDeflate(f.data, level);
      inTotal += f.data.size();
      ourTotal += a.size;
      zlibTotal += z.size;
      ourTime += a.seconds;
      zlibTime += z.seconds;
      std::printf("  %-28s %12zu %12zu %7.4f   %9.1f %9.1f %5.2fx%s\n", f.name.c_str(), a.size, z.size,
                  double(a.size) / z.size, mbps(f.data.size(), a.seconds), mbps(f.data.size(), z.seconds),
                  z.seconds / a.seconds, ok ? "" : "  (DOES NOT INFLATE BACK)");
    }
    std::printf("  %-28s %12zu %12zu %7.4f   %9.1f %9.1f %5.2fx\n", "total", ourTotal, zlibTotal,
                double(ourTotal) / zlibTotal, mbps(inTotal, ourTime), mbps(inTotal, zlibTime), zlibTime / ourTime);
  }
}

void compareCrc() {
  Bytes data(64 << 20);
  std::mt19937_64 gen(1);
  for (auto& c : data) c = static_cast<std::uint8_t>(gen());
  double ourBest = 1e30, zlibBest = 1e30;
  std::uint32_t a = 0, b = 0;
  for (int rep = 0; rep < 5; ++rep) {
    auto start = Clock::now();
    a = tx::zip::crc32(data);
    ourBest = std::min(ourBest, std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    b = static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
    zlibBest = std::min(zlibBest, std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::printf("\nCRC-32 over 64 MiB: ours %.0f MB/s, zlib %.0f MB/s (%.2fx)%s\n", mbps(data.size(), ourBest),
              mbps(data.size(), zlibBest), zlibBest / ourBest, a == b ? "" : "  (VALUES DIFFER)");
}

// Zips a 200 MB file with the console program and reports its peak
// resident memory as the kernel counted it. It runs first, while this
// process is still small: a spawned child's count starts from its parent's.
void measureZipMemory(const std::string& cli, const fs::path& scratch) {
  if (!fs::exists(cli)) {
    std::printf("peak memory: %s not found\n", cli.c_str());
    return;
  }
  // Licence text and random bytes in turn, a megabyte each, 200 MB in all.
  const fs::path big = scratch / "big.bin";
  {
    const Bytes licence = readFile("/usr/share/common-licenses/GPL-3");
    Bytes text;
    while (!licence.empty() && text.size() < (1u << 20)) text.insert(text.end(), licence.begin(), licence.end());
    Bytes noise(1 << 20);
    std::mt19937_64 gen(3);
    std::ofstream out(big, std::ios::binary);
    std::size_t written = 0;
    for (int i = 0; written < (200u << 20); ++i) {
      for (auto& c : noise) c = static_cast<std::uint8_t>(gen());
      const Bytes& piece = i % 2 ? noise : text;
      const std::size_t n = std::min(piece.size(), (200u << 20) - written);
      out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  const std::string archive = (scratch / "big.zip").string();
  std::vector<std::string> words = {cli, "zip", archive, big.string()};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::printf("peak memory: could not start %s\n", cli.c_str());
    return;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("tessellix-cli zip on a 200 MB file: peak resident %.1f MB (this benchmark then %.1f MB), %.1f s, "
              "archive %.1f MB, exit %d\n",
              usage.ru_maxrss / 1024.0, self.ru_maxrss / 1024.0, seconds, fs::file_size(archive) / 1e6,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::printf("deflate engine buffers: %zu bytes\n", tx::zip::DeflateEngine::bufferBytes());
  fs::remove(big);
  fs::remove(archive);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cli = argc > 1 ? argv[1] : TX_CLI_PATH;
  char pattern[] = "/tmp/tx-bench-XXXXXX";
  const fs::path scratch = mkdtemp(pattern);
  measureZipMemory(cli, scratch);
  const auto files = corpus(scratch);
  std::printf("\ncorpus:\n");
  for (const auto& f : files) std::printf("  %-28s %10zu bytes\n", f.name.c_str(), f.data.size());
  compareLevels(files);
  compareCrc();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
