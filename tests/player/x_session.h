#pragma once
// For the player's window tests: an X server of the test's own (so that no
// other window can cover the puzzle), programs started with an argument
// vector, the real mouse and keyboard through xdotool, screenshots through
// ImageMagick's import, and the player's test report.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tx::player::testing {

using Clock = std::chrono::steady_clock;

struct Spawned {
  pid_t pid = -1;
};

// Starts a program; stdout and stderr go to the given files when named.
inline Spawned spawnProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                            const std::string& stdoutPath = {}, const std::string& stderrPath = {}) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (!env.count(name)) environment.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (!value.empty()) environment.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdoutPath.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Spawned s;
  int error = posix_spawnp(&s.pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  return s;
}

// The exit status, or nullopt when the program is still running at the deadline.
inline std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline void stopProgram(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!waitForExit(pid, std::chrono::seconds(5))) {
    kill(pid, SIGKILL);
    waitForExit(pid, std::chrono::seconds(5));
  }
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An Xvfb server for one test, on a display number it picks itself.
class XServer {
 public:
  explicit XServer(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int error = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
      close(fds[0]);
      throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(error));
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
    display_ = ":" + number;
  }
  ~XServer() { stopProgram(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }

  // Runs a helper (xdotool, import) on this display and waits for it.
  int run(const std::vector<std::string>& argv) const {
    Spawned s = spawnProgram(argv, {{"DISPLAY", display_}}, "/dev/null");
    auto status = waitForExit(s.pid, std::chrono::seconds(20));
    if (!status) {
      stopProgram(s.pid);
      return -1;
    }
    return *status;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Screenshot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* pixel(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The whole screen, through ImageMagick's import, as a binary PPM.
inline Screenshot takeScreenshot(const XServer& x, const std::string& folder) {
  std::string path = folder + "shot.ppm";
  if (x.run({"import", "-window", "root", "-depth", "8", "ppm:" + path}) != 0)
    throw std::runtime_error("import failed");
  std::string data = readText(path);
  std::istringstream in(data);
  std::string magic;
  int maxValue = 0;
  Screenshot s;
  in >> magic >> s.width >> s.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) throw std::runtime_error("unexpected screenshot format " + magic);
  size_t offset = static_cast<size_t>(in.tellg());
  s.rgb.assign(data.begin() + offset, data.end());
  if (s.rgb.size() < static_cast<size_t>(s.width) * s.height * 3) throw std::runtime_error("short screenshot");
  return s;
}

// The player's report, read line by line.
struct Report {
  struct Piece {
    int index, x, y, homeX, homeY, w, h;  // board pixels
    bool placed;
    int group;
  };
  long sequence = 0;
  long painted = 0;  // the last sequence whose frame is on the screen
  std::string phase;
  std::string status;  // the status line's text
  std::string maker;   // what became of "Make your own puzzle"
  int viewWidth = 0, viewHeight = 0;  // the window less its status line
  int tableX = 0, tableY = 0, tableW = 0, tableH = 0;  // board pixels
  int windowX = 0, windowY = 0, width = 0, height = 0;
  int placed = 0, total = 0;
  bool thumbnail = false;
  int buttonX = 0, buttonY = 0, buttonW = 0, buttonH = 0;
  bool help = false, edges = false, restored = false;
  double scale = 1, offsetX = 0, offsetY = 0;  // window = board * scale + offset
  int boardWidth = 0, boardHeight = 0;
  int detailWidth = 0, detailHeight = 0;  // the picture's finer copy for zooming in; 0 x 0 until it is made
  std::vector<Piece> pieces;  // topmost first
  bool complete = false;      // the file was read whole

  static Report read(const std::string& path) {
    Report r;
    std::istringstream in(readText(path));
    std::string key;
    while (in >> key) {
      if (key == "sequence") in >> r.sequence;
      else if (key == "painted") in >> r.painted;
      else if (key == "status") {
        std::getline(in, r.status);
        if (!r.status.empty() && r.status.front() == ' ') r.status.erase(0, 1);
      } else if (key == "maker") {
        std::getline(in, r.maker);
        if (!r.maker.empty() && r.maker.front() == ' ') r.maker.erase(0, 1);
      } else if (key == "viewarea") in >> r.viewWidth >> r.viewHeight;
      else if (key == "table") in >> r.tableX >> r.tableY >> r.tableW >> r.tableH;
      else if (key == "phase") in >> r.phase;
      else if (key == "window") in >> r.windowX >> r.windowY >> r.width >> r.height;
      else if (key == "placed") in >> r.placed >> r.total;
      else if (key == "thumbnail") in >> r.thumbnail;
      else if (key == "button") in >> r.buttonX >> r.buttonY >> r.buttonW >> r.buttonH;
      else if (key == "help") in >> r.help;
      else if (key == "edges") in >> r.edges;
      else if (key == "restored") in >> r.restored;
      else if (key == "view") in >> r.scale >> r.offsetX >> r.offsetY;
      else if (key == "board") in >> r.boardWidth >> r.boardHeight;
      else if (key == "detail") in >> r.detailWidth >> r.detailHeight;
      else if (key == "piece") {
        Piece p;
        in >> p.index >> p.x >> p.y >> p.homeX >> p.homeY >> p.w >> p.h >> p.placed >> p.group;
        r.pieces.push_back(p);
      } else if (key == "end") r.complete = true;
      else {
        std::string rest;
        std::getline(in, rest);
      }
    }
    return r;
  }
};

// The screen pixel (in the root window) whose centre shows a board point.
inline std::pair<int, int> screenPoint(const Report& r, double boardX, double boardY) {
  return {r.windowX + static_cast<int>(std::floor(boardX * r.scale + r.offsetX)),
          r.windowY + static_cast<int>(std::floor(boardY * r.scale + r.offsetY))};
}

// Waits until the report satisfies the condition; the last report read.
// Where a point of the board lies on the screen (window = board * scale + offset).
inline std::pair<int, int> onScreen(const Report& r, double boardX, double boardY) {
  return {r.windowX + static_cast<int>(std::lround(boardX * r.scale + r.offsetX)),
          r.windowY + static_cast<int>(std::lround(boardY * r.scale + r.offsetY))};
}

// The share of the board's pixels on screen that differ from `expected`
// (a board pixel's colour, with .r .g .b): each screen pixel inside the
// window takes the board pixel under its centre.
template <class Expected>
double boardDifferenceFrom(const Screenshot& shot, const Report& r, const Expected& expected) {
  long differing = 0, total = 0;
  for (int wy = 0; wy < r.height; ++wy)
    for (int wx = 0; wx < r.width; ++wx) {
      const double bx = (wx + 0.5 - r.offsetX) / r.scale, by = (wy + 0.5 - r.offsetY) / r.scale;
      if (bx < 0 || by < 0 || bx >= r.boardWidth || by >= r.boardHeight) continue;
      const auto c = expected(static_cast<int>(bx), static_cast<int>(by));
      const std::uint8_t* p = shot.pixel(r.windowX + wx, r.windowY + wy);
      differing += p[0] != c.r || p[1] != c.g || p[2] != c.b;
      ++total;
    }
  return total ? static_cast<double>(differing) / total : 1.0;
}

inline Report waitForReport(const std::string& path, const std::function<bool(const Report&)>& condition,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = Clock::now() + limit;
  Report r;
  while (Clock::now() < deadline) {
    if (std::filesystem::exists(path)) {
      r = Report::read(path);
      if (r.complete && condition(r)) return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the player's report did not reach the expected state (last phase \"" + r.phase +
                           "\", sequence " + std::to_string(r.sequence) + ")");
}

// Waits until the report satisfies the condition and the window has drawn
// what it says (the player reports that once the display has the frame).
inline Report waitForScreen(const std::string& path, const std::function<bool(const Report&)>& condition,
                            std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return waitForReport(path, [&](const Report& r) { return r.painted == r.sequence && condition(r); }, limit);
}

}  // namespace tx::player::testing
