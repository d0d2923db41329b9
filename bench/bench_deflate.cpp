// tx_bench_deflate: our deflate beside zlib's, libdeflate's and ISA-L's
// igzip (the latter two when they are installed) over five corpora that
// bench/make_corpora.sh builds from files every Debian machine has: a mix
// of programs, libraries and texts, plain text, JPEGs, ELF program files
// and the programs of /usr/bin whole. Every figure is taken in this run, with the compressors taking
// turns (ours, zlib, libdeflate, ISA-L, ours, ...), best of several
// rounds, so a busy machine slows all of them alike; a speed ratio is the
// ratio of the two best times.
//
// It prints, in order:
//  - the peak resident memory of "tessellix-cli zip" on a 200 MB file
//    (measured first, while this process is still small);
//  - levels 1, 6 and 9 on one thread: size and speed of each compressor,
//    our size and speed as ratios to each, the size our two-core pieces
//    cost against one stream, and whether the goals below are met;
//  - one member on both cores: our engine in this process, then the wall
//    time of "tessellix-cli zip --level 6" against Info-ZIP's "zip -6";
//  - CRC-32 throughput, ours against zlib's;
//  - the machine's load average, before each level's table and at the end.
//
// usage: tx_bench_deflate [--levels 1,6,9] [--corpus mix|text|jpeg|elf|programs]
//                         [--rounds N] [--skip-memory] [--skip-cli]
#include <fcntl.h>
#include <time.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>
#ifdef TX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifdef TX_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zip/crc32.h"
#include "zip/deflate_engine.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

extern char** environ;

namespace {

struct Options {
  std::vector<int> levels = {1, 6, 9};
  std::string corpus;  // empty: all five
  int rounds = 5;
  bool memory = true;
  bool cli = true;
};

struct Corpus {
  std::string name;
  fs::path path;
  Bytes data;
};

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time of the calling thread: on a machine shared with other
// work it counts only the time this thread ran, not the time it waited.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// What one compression run is timed by: processor time for one thread,
// wall time when several threads share the work.
struct Timer {
  bool wall;
  Clock::time_point wallStart = Clock::now();
  double cpuStart = threadSeconds();
  double seconds() const { return wall ? secondsSince(wallStart) : threadSeconds() - cpuStart; }
};

// Runs a program with its output thrown away; returns its wall time in
// seconds (negative when it did not exit with 0) and its rusage.
double runProgram(std::vector<std::string> words, rusage* usage = nullptr) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage local{};
  wait4(pid, &status, 0, usage ? usage : &local);
  const double seconds = secondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::vector<Corpus> loadCorpora(const Options& o) {
  const fs::path folder = TX_CORPORA_DIR;
  if (runProgram({"bash", TX_CORPORA_SCRIPT, folder.string()}) < 0) {
    std::printf("could not build the corpora with %s\n", TX_CORPORA_SCRIPT);
    return {};
  }
  std::vector<Corpus> corpora;
  for (const char* name : {"mix", "text", "jpeg", "elf", "programs"}) {
    if (!o.corpus.empty() && o.corpus != name) continue;
    const fs::path path = folder / (std::string(name) + ".bin");
    corpora.push_back({name, path, readFile(path)});
  }
  return corpora;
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
  bool ok = true;
  void take(std::size_t s, double t) {
    size = s;
    seconds = std::min(seconds, t);
  }
};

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

// Our engine (a member stored whole counts with its raw size).
void runOurs(tx::zip::DeflateEngine& engine, const Bytes& data, int level, Bytes& out, Measure& m, bool wall = false) {
  out.clear();
  tx::zip::TZipHeaderInfo header;
  header.InternalAttributes = tx::zip::kAttributesUndecided;
  VectorSource source(data);
  VectorSink sink(out);
  const Timer timer{wall};
  engine.compress(level, header, source, sink, data.size());
  m.take(out.size(), timer.seconds());
}

void runZlib(const Bytes& data, int level, Bytes& out, Measure& m, bool wall = false) {
  out.resize(compressBound(static_cast<uLong>(data.size())) + 1024);
  z_stream zs{};
  const Timer timer{wall};
  deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  const std::size_t size = zs.total_out;
  deflateEnd(&zs);
  m.take(size, timer.seconds());
}

#ifdef TX_HAVE_LIBDEFLATE
void runLibdeflate(const Bytes& data, int level, Bytes& out, Measure& m) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  out.resize(libdeflate_deflate_compress_bound(c, data.size()));
  const Timer timer{false};
  const std::size_t size = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  m.take(size, timer.seconds());
  libdeflate_free_compressor(c);
}
#endif

#ifdef TX_HAVE_ISAL
// igzip at its level 1 (its levels are 0 to 3), raw deflate, the whole
// input in one call.
void runIsal(const Bytes& data, Bytes& out, Measure& m) {
  Bytes levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  out.resize(data.size() + data.size() / 8 + (1 << 16));
  const Timer timer{false};
  isal_zstream zs;
  isal_deflate_init(&zs);
  zs.level = 1;
  zs.level_buf = levelBuffer.data();
  zs.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
  zs.gzip_flag = IGZIP_DEFLATE;
  zs.end_of_stream = 1;
  zs.flush = NO_FLUSH;
  zs.next_in = const_cast<std::uint8_t*>(data.data());
  zs.avail_in = static_cast<std::uint32_t>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<std::uint32_t>(out.size());
  const int rc = isal_deflate(&zs);
  m.take(zs.total_out, timer.seconds());
  if (rc != COMP_OK || zs.internal_state.state != ZSTATE_END) m.ok = false;
}
#endif

double mbps(std::size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

// What one level must show against the references, per corpus.
struct Goal {
  int level;
  const char* text;
  double minSpeedVsLibdeflate;  // ours / libdeflate, speed (0: no goal)
  double minSpeedVsIsal;        // ours / ISA-L level 1, speed (0: no goal)
  double maxSizeVsZlib;         // ours / zlib, size (0: no goal)
  double maxSizeVsLibdeflate;   // ours / libdeflate, size (0: no goal)
};
constexpr Goal kGoals[] = {
    {1, "speed >= 1.2 x libdeflate L1, size <= zlib L1 and <= 1.02 x libdeflate L1", 1.2, 0, 1.0, 1.02},
    {6, "speed >= 1.0 x libdeflate L6, size <= zlib L6", 1.0, 0, 1.0, 0},
    {9, "speed >= 1.0 x libdeflate L9, size <= libdeflate L9", 1.0, 0, 0, 1.0},
};
constexpr double kMaxPieceCost = 0.002;  // the two-core pieces against one stream

// The machine's load average: the rounds take turns, so a busy machine
// slows every compressor alike, but the figures are worth less the busier
// it was.
void printLoad() {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("\nload average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

const Goal* goalOf(int level) {
  for (const Goal& g : kGoals)
    if (g.level == level) return &g;
  return nullptr;
}

void compareLevels(const std::vector<Corpus>& corpora, const Options& o) {
  tx::zip::DeflateEngine engine(1), twoCores(2);
  Bytes out;
  std::printf("\nOne thread, best of %d rounds taken in turn, timed by the thread's processor time. Speed ratios are\n"
              "ratios of the best times (x 1.50: ours takes two thirds of the other's time); size ratios are ours\n"
              "over the other's; pieces: our two-core output (128 KiB pieces joined) against our one stream.\n"
              "ISA-L runs its level 1 beside our level 1 only.\n",
              o.rounds);
  for (int level : o.levels) {
    const Goal* goal = goalOf(level);
    printLoad();
    std::printf("\nlevel %d%s%s\n", level, goal ? "   goal: " : "", goal ? goal->text : "");
    std::printf("  %-8s %10s %10s %10s %10s | %6s %6s %6s %6s | %7s %7s %7s | %7s %7s %8s | %s\n", "", "ours", "zlib",
                "libdefl", "ISA-L", "ours", "zlib", "libdef", "ISA-L", "x zlib", "x libd", "x ISA-L", "/zlib",
                "/libdefl", "pieces", "goal");
    std::printf("  %-8s %43s | %27s | %23s | %24s |\n", "", "bytes", "MB/s", "speed, ours to", "size, ours to");
    for (const Corpus& c : corpora) {
      Measure ours, zlib, lib, isal, pieces;
      bool haveLib = false, haveIsal = false;
      for (int round = 0; round < o.rounds; ++round) {
        runOurs(engine, c.data, level, out, ours);
        if (round == 0) ours.ok = inflatesBack(out, c.data);
        runZlib(c.data, level, out, zlib);
#ifdef TX_HAVE_LIBDEFLATE
        runLibdeflate(c.data, level, out, lib);
        haveLib = true;
#endif
#ifdef TX_HAVE_ISAL
        if (level == 1) {
          runIsal(c.data, out, isal);
          haveIsal = isal.ok;
        }
#endif
      }
      // The pieces' output does not depend on timing: one run tells its size.
      runOurs(twoCores, c.data, level, out, pieces, true);
      pieces.ok = inflatesBack(out, c.data);
      const double n = double(c.data.size());
      const auto cell = [](bool have, double value, const char* format) {
        char text[32] = "-";
        if (have) std::snprintf(text, sizeof text, format, value);
        return std::string(text);
      };
      const double speedZlib = zlib.seconds / ours.seconds, speedLib = lib.seconds / ours.seconds,
                   speedIsal = isal.seconds / ours.seconds;
      const double sizeZlib = double(ours.size) / zlib.size, sizeLib = double(ours.size) / lib.size;
      const double pieceCost = double(pieces.size) / ours.size - 1;
      bool met = pieceCost <= kMaxPieceCost;
      if (goal) {
        if (goal->minSpeedVsLibdeflate > 0) met = met && haveLib && speedLib >= goal->minSpeedVsLibdeflate;
        if (goal->minSpeedVsIsal > 0) met = met && haveIsal && speedIsal >= goal->minSpeedVsIsal;
        if (goal->maxSizeVsZlib > 0) met = met && sizeZlib <= goal->maxSizeVsZlib;
        if (goal->maxSizeVsLibdeflate > 0) met = met && haveLib && sizeLib <= goal->maxSizeVsLibdeflate;
      }
      std::printf("  %-8s %10zu %10zu %10s %10s |", c.name.c_str(), ours.size, zlib.size,
                  cell(haveLib, double(lib.size), "%.0f").c_str(), cell(haveIsal, double(isal.size), "%.0f").c_str());
      std::printf(" %6.1f %6.1f %6s %6s |", mbps(c.data.size(), ours.seconds), mbps(c.data.size(), zlib.seconds),
                  cell(haveLib, n / 1e6 / lib.seconds, "%.1f").c_str(),
                  cell(haveIsal, n / 1e6 / isal.seconds, "%.1f").c_str());
      std::printf(" %6.2fx %7s %7s |", speedZlib, cell(haveLib, speedLib, "%.2fx").c_str(),
                  cell(haveIsal, speedIsal, "%.2fx").c_str());
      std::printf(" %7.4f %7s %+7.3f%% | %s%s%s\n", sizeZlib, cell(haveLib, sizeLib, "%.4f").c_str(), pieceCost * 100,
                  met ? "met" : "MISSED", ours.ok ? "" : "  OUR OUTPUT DOES NOT INFLATE BACK",
                  pieces.ok ? "" : "  OUR PIECES DO NOT INFLATE BACK");
    }
  }
}

// One member on both cores, in this process and through the console
// program against Info-ZIP's zip.
void compareBothCores(const std::vector<Corpus>& corpora, const Options& o, const std::string& cli) {
  tx::zip::DeflateEngine one(1), two(2);
  Bytes out;
  std::printf("\nLevel 6, one member on both cores (engine in this process), wall time, best of %d rounds in turn\n",
              o.rounds);
  std::printf("  %-12s %11s %11s %8s %8s %8s %7s\n", "", "2 threads", "1 thread", "2 thr MB/s", "1 thr", "zlib",
              "vs zlib");
  for (const Corpus& c : corpora) {
    Measure a, b, z;
    for (int round = 0; round < o.rounds; ++round) {
      runOurs(two, c.data, 6, out, a, true);
      if (round == 0) a.ok = inflatesBack(out, c.data);
      runOurs(one, c.data, 6, out, b, true);
      runZlib(c.data, 6, out, z, true);
    }
    std::printf("  %-12s %11zu %11zu %10.1f %8.1f %8.1f %6.2fx%s\n", c.name.c_str(), a.size, b.size,
                mbps(c.data.size(), a.seconds), mbps(c.data.size(), b.seconds), mbps(c.data.size(), z.seconds),
                z.seconds / a.seconds, a.ok ? "" : "  OUR OUTPUT DOES NOT INFLATE BACK");
  }
  if (!o.cli) return;
  if (!fs::exists(cli)) {
    std::printf("  %s not found: no console comparison\n", cli.c_str());
    return;
  }
  char pattern[] = "/tmp/tx-bench-zip-XXXXXX";
  const fs::path scratch = mkdtemp(pattern);
  std::printf("\nWall time of one archive, best of %d rounds in turn: tessellix-cli zip --level 6 (both cores) "
              "against Info-ZIP zip -6\n",
              o.rounds);
  std::printf("  %-12s %9s %9s %7s %11s %11s\n", "", "ours s", "zip s", "ratio", "ours bytes", "zip bytes");
  for (const Corpus& c : corpora) {
    double ours = 1e30, info = 1e30;
    std::uintmax_t oursSize = 0, infoSize = 0;
    const fs::path a = scratch / "ours.zip", b = scratch / "infozip.zip";
    for (int round = 0; round < o.rounds; ++round) {
      fs::remove(a);
      fs::remove(b);
      const double t1 = runProgram({cli, "zip", a.string(), c.path.string(), "--level", "6"});
      const double t2 = runProgram({"zip", "-6", "-q", "-j", b.string(), c.path.string()});
      if (t1 < 0 || t2 < 0) {
        std::printf("  %-12s %s failed\n", c.name.c_str(), t1 < 0 ? "tessellix-cli zip" : "zip -6");
        break;
      }
      ours = std::min(ours, t1);
      info = std::min(info, t2);
      oursSize = fs::file_size(a);
      infoSize = fs::file_size(b);
    }
    if (ours < 1e30)
      std::printf("  %-12s %9.3f %9.3f %7.3f %11ju %11ju\n", c.name.c_str(), ours, info, ours / info, oursSize,
                  infoSize);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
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
    ourBest = std::min(ourBest, secondsSince(start));
    start = Clock::now();
    b = static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
    zlibBest = std::min(zlibBest, secondsSince(start));
  }
  std::printf("\nCRC-32 over 64 MiB: ours %.0f MB/s, zlib %.0f MB/s (%.2fx)%s\n", mbps(data.size(), ourBest),
              mbps(data.size(), zlibBest), zlibBest / ourBest, a == b ? "" : "  (VALUES DIFFER)");
}

// Zips a 200 MB file with the console program and reports its peak
// resident memory as the kernel counted it. It runs first, while this
// process is still small: a spawned child's count starts from its parent's.
void measureZipMemory(const std::string& cli) {
  if (!fs::exists(cli)) {
    std::printf("peak memory: %s not found\n", cli.c_str());
    return;
  }
  char pattern[] = "/tmp/tx-bench-XXXXXX";
  const fs::path scratch = mkdtemp(pattern);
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
  const fs::path archive = scratch / "big.zip";
  rusage usage{};
  const double seconds = runProgram({cli, "zip", archive.string(), big.string()}, &usage);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("tessellix-cli zip (level 6, both cores) on a 200 MB file: peak resident %.1f MB (this benchmark then "
              "%.1f MB), %.1f s, archive %.1f MB%s\n",
              usage.ru_maxrss / 1024.0, self.ru_maxrss / 1024.0, seconds, fs::file_size(archive) / 1e6,
              seconds < 0 ? ", FAILED" : "");
  std::printf("deflate engine buffers per thread: %zu bytes\n", tx::zip::DeflateEngine::bufferBytes());
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool hasValue = i + 1 < argc;
    if (word == "--levels" && hasValue) {
      o.levels.clear();
      for (const char* p = argv[++i]; *p; ++p)
        if (*p >= '1' && *p <= '9') o.levels.push_back(*p - '0');
    } else if (word == "--corpus" && hasValue) {
      o.corpus = argv[++i];
    } else if (word == "--rounds" && hasValue) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (word == "--skip-memory") {
      o.memory = false;
    } else if (word == "--skip-cli") {
      o.cli = false;
    } else {
      std::fprintf(stderr, "usage: tx_bench_deflate [--levels 1,6,9] [--corpus mix|text|jpeg|elf|programs] [--rounds N] "
                           "[--skip-memory] [--skip-cli]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return 2;
  const std::string cli = TX_CLI_PATH;
  if (o.memory) measureZipMemory(cli);
  const auto corpora = loadCorpora(o);
  if (corpora.empty()) return 1;
  std::printf("\ncorpora:\n");
  for (const auto& c : corpora) std::printf("  %-12s %10zu bytes  %s\n", c.name.c_str(), c.data.size(), c.path.c_str());
  compareLevels(corpora, o);
  compareBothCores(corpora, o, cli);
  compareCrc();
  printLoad();
  return 0;
}
