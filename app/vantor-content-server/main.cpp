// vantor-content-server: the demo content server of the hot update. Serves, on
// 127.0.0.1 only, the version query, the content tree packed by
// `vantor-pack --server` and the record-point endpoint, with fault switches
// for tests. See kUsage for the command line and the endpoints.
//
// Exit status: 0 after SIGINT or SIGTERM, 1 when the port cannot be bound,
// 2 when the command line is wrong.

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Goes to stdout for --help and to stderr behind the reason in BadCommandLine. The fault modes and
// defaults are spelled out here by hand, so a change in ParseFault, HandleVersion or State has to
// be repeated in this text.
constexpr std::string_view kUsage =
    "usage: vantor-content-server --root DIR [--port N] [options]\n"
    "  --root DIR             content tree: DIR/android/<version>/VersionInfos.vis, .sig and\n"
    "                         AssetBundles/... (as `vantor-pack --server --out DIR` writes it)\n"
    "  --port N               port on 127.0.0.1 (default 0: a free port)\n"
    "  --version-path PATH    path of the version query (default /version)\n"
    "  --record-path PATH     path of the record-point endpoint (default /record)\n"
    "  --record-log FILE      append every record point to FILE, one JSON object a line\n"
    "  --cdn URL              content host put into \"cdnlist\" (repeatable; default this\n"
    "                         server, http://127.0.0.1:PORT/)\n"
    "  --stall-seconds S      how long a stalled body holds (default 30)\n"
    "fault switches (repeatable; *N at the end limits one to the first N matching requests):\n"
    "  --version-fault MODE   the version query answers with MODE: error ({\"op\":1,\"err\":1,\n"
    "                         \"version\":\"\",\"cdnlist\":[]}), not-json, no-cdnlist, empty,\n"
    "                         version:TEXT (that version text), status:N (HTTP status N),\n"
    "                         delay:MS (the normal answer, MS milliseconds late)\n"
    "  --status PATH=N        answer GET PATH with HTTP status N (404, 500, ...)\n"
    "  --corrupt PATH         GET PATH answers with a body of the right length but changed bytes\n"
    "  --stall PATH           GET PATH sends its head and half its body, then stalls\n"
    "endpoints:\n"
    "  POST <version-path>    form channelId, groupId, AppVersion; answers\n"
    "                         {\"op\":0,\"err\":0,\"version\":NEWEST,\"cdnlist\":[...]}; NEWEST is\n"
    "                         \"version\" of DIR/versions.json when that file exists, else the\n"
    "                         highest DIR/android/X.Y.Z/ holding VersionInfos.vis (read anew\n"
    "                         for every query)\n"
    "  GET  /android/...      files of DIR/android/ (paths with empty, . or .. segments,\n"
    "                         backslashes, colons or NULs are refused with 403)\n"
    "  POST|GET <record-path> record point form or query; answers {\"code\":0}\n"
    "  POST /control          form fault=\"KIND VALUE\" (KIND: version-fault, status, corrupt,\n"
    "                         stall; VALUE as on the command line) adds a fault; clear=1 drops all\n"
    "  GET  /control/stats    {\"requests\":{PATH:COUNT,...},\"records\":COUNT}\n";

// Set once by the signal thread in main. The delay loop in HandleVersion and the stall loop in
// HandleContent poll it, so a worker that is waiting out a fault returns soon instead of holding
// up the shutdown.
std::atomic<bool> g_stopping{false};

// One armed fault, made by ParseFault and used up by TakeFault.
struct Fault {
  enum class Kind { Version, Status, Corrupt, Stall } kind;
  std::string path;      // the request path it applies to (Version: unused)
  std::string argument;  // Version: the mode; Status: the status
  // A limited fault starts at 1 or more and is erased when it reaches 0, so 0 is never kept in the
  // list.
  int remaining = -1;    // requests left; -1: every request
};

// Shared by all request handlers. The fields above the mutex are filled in by main before the
// server listens and are only read afterwards, so they need no lock.
struct State {
  fs::path root;
  std::string versionPath = "/version";
  std::string recordPath = "/record";
  std::string recordLog;
  std::vector<std::string> cdn;
  int stallSeconds = 30;

  // Guards faults, requests and records, and also the appends to recordLog. It is not recursive: a
  // caller of Count or TakeFault must not hold it already.
  std::mutex mutex;
  // Searched from the front, so the fault added earliest wins among those that match the same
  // request.
  std::vector<Fault> faults;
  std::map<std::string, int> requests;
  int records = 0;
};

// "VALUE*N": the value and N (-1 without a count). Nothing for a bad count.
std::optional<std::pair<std::string, int>> SplitCount(std::string_view value) {
  // The last star is the separator. "/a*3" gives "/a" and 3, while "/a*" and "/a*0" are refused.
  const auto star = value.rfind('*');
  if (star == std::string_view::npos) return std::pair{std::string(value), -1};
  int count = 0;
  const std::string_view digits = value.substr(star + 1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // The number must use up all the text after the star, so "*3x" fails rather than counting as 3.
  if (ec != std::errc() || end != digits.data() + digits.size() || count < 1) return std::nullopt;
  return std::pair{std::string(value.substr(0, star)), count};
}

// Shared by the command line and POST /control, so both accept the same faults. The count is cut
// off first and works for every kind. Each failure writes its reason to *why; on success *why is
// left alone. Example: kind "status" with "/android/a=404*2" gives path "/android/a", argument
// "404" and remaining 2.
std::optional<Fault> ParseFault(std::string_view kind, std::string_view value, std::string* why) {
  auto counted = SplitCount(value);
  if (!counted) {
    *why = "bad request count in \"" + std::string(value) + "\"";
    return std::nullopt;
  }
  Fault fault{};
  fault.remaining = counted->second;
  const std::string& body = counted->first;
  if (kind == "version-fault") {
    fault.kind = Fault::Kind::Version;
    fault.argument = body;
    // For the three prefixed modes only the prefix is checked; HandleVersion reads what follows
    // the colon when the fault fires.
    const bool known = body == "error" || body == "not-json" || body == "no-cdnlist" ||
                       body == "empty" || body.starts_with("version:") || body.starts_with("status:") ||
                       body.starts_with("delay:");
    if (!known) {
      *why = "unknown version fault \"" + body + "\"";
      return std::nullopt;
    }
    return fault;
  }
  if (kind == "status") {
    // Splitting at the last equals sign lets the path itself contain one. A sign at position 0
    // would leave an empty path and is refused.
    const auto eq = body.rfind('=');
    if (eq == std::string::npos || eq == 0) {
      *why = "--status needs PATH=N";
      return std::nullopt;
    }
    fault.kind = Fault::Kind::Status;
    fault.path = body.substr(0, eq);
    fault.argument = body.substr(eq + 1);
    int code = 0;
    const auto [end, ec] = std::from_chars(fault.argument.data(),
                                           fault.argument.data() + fault.argument.size(), code);
    // Only a complete number from 100 to 599 passes. HandleContent relies on this when it calls
    // std::stoi on the argument.
    if (ec != std::errc() || end != fault.argument.data() + fault.argument.size() || code < 100 ||
        code > 599) {
      *why = "bad status \"" + fault.argument + "\"";
      return std::nullopt;
    }
    return fault;
  }
  if (kind == "corrupt" || kind == "stall") {
    if (body.empty() || body.front() != '/') {
      *why = std::string(kind) + " needs a path starting with /";
      return std::nullopt;
    }
    fault.kind = kind == "corrupt" ? Fault::Kind::Corrupt : Fault::Kind::Stall;
    fault.path = body;
    return fault;
  }
  *why = "unknown fault kind \"" + std::string(kind) + "\"";
  return std::nullopt;
}

// Takes one use of the first live fault of the kind for the path.
std::optional<Fault> TakeFault(State& state, Fault::Kind kind, const std::string& path) {
  // Finding the fault and lowering its count happen under one lock, so two simultaneous requests
  // cannot both take the last use.
  std::lock_guard<std::mutex> lock(state.mutex);
  for (auto it = state.faults.begin(); it != state.faults.end(); ++it) {
    // Version faults ignore the path, because there is a single version endpoint; other kinds need
    // an exact match.
    if (it->kind != kind || (kind != Fault::Kind::Version && it->path != path)) continue;
    // Copied first, because the erase below destroys the element and invalidates the iterator.
    Fault taken = *it;
    // A fault with remaining 2 drops to 1 on the first request and is erased on the second. One
    // with -1 fails the first test and stays until it is cleared.
    if (it->remaining > 0 && --it->remaining == 0) state.faults.erase(it);
    return taken;
  }
  return std::nullopt;
}

// A request path below the root: relative, no empty, "." or ".." segment, no
// backslash, colon or NUL.
bool IsSafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // The explicit length 3 is needed because the NUL in the literal would otherwise end the set
  // after the colon.
  if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    // Also catches a doubled or trailing slash: "a//b" has an empty middle segment and "a/" an
    // empty last one.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Accepts exactly three non-negative decimal numbers joined by dots and returns them in order, so
// that std::array comparison ranks versions by number.
std::optional<std::array<long long, 3>> ParseVersion(const std::string& text) {
  std::array<long long, 3> parts{};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.', start);
    if ((i < 2) != (dot != std::string::npos)) return std::nullopt;
    const std::string_view part =
        std::string_view(text).substr(start, dot == std::string::npos ? text.npos : dot - start);
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
    // The end check refuses trailing text, as in "1.2.3b".
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || parts[i] < 0)
      return std::nullopt;
    // After the third part dot is npos and start wraps to 0, which does no harm because the loop
    // ends there.
    start = dot + 1;
  }
  return parts;
}

// A usable versions.json wins without a look at the version folders. If it is broken or lacks the
// text, a message is logged and the folder scan decides. The result is empty when no folder
// qualifies.
std::string NewestVersion(const State& state) {
  std::error_code ec;
  const fs::path versions = state.root / "versions.json";
  if (fs::exists(versions, ec)) {
    std::ifstream in(versions);
    // With exceptions turned off, bad JSON yields a discarded value, which fails the is_object
    // test below.
    const json doc = json::parse(in, nullptr, false);
    if (doc.is_object() && doc.contains("version") && doc["version"].is_string())
      return doc["version"].get<std::string>();
    std::cerr << "vantor-content-server: " << versions << " has no \"version\" text\n";
  }
  std::string best;
  std::array<long long, 3> bestParts{};
  // The error_code forms make a missing android folder end the scan without an exception.
  for (fs::directory_iterator it(state.root / "android", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const auto parts = ParseVersion(name);
    if (!parts || !fs::exists(it->path() / "VersionInfos.vis")) continue;
    // Numbers are compared, not text, so 1.10.0 beats 1.9.0. The empty test lets 0.0.0 be picked,
    // since it is not greater than the zeroed bestParts.
    if (best.empty() || *parts > bestParts) {
      best = name;
      bestParts = *parts;
    }
  }
  return best;
}

std::string ReadWhole(const fs::path& file, bool* ok) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  // Success is judged by the input stream: a failed open leaves it in a failed state. For an empty
  // file the insertion sets failbit on out only, so that file still counts as read.
  out << in.rdbuf();
  *ok = static_cast<bool>(in) || in.eof();
  return out.str();
}

// Called first in the version, content and record handlers, so refused and faulted requests are
// counted too. The control endpoints do not call it.
void Count(State& state, const std::string& path) {
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.requests[path];
}

// Builds the normal reply first, then lets at most one version fault alter it, replace it or hold
// it back.
void HandleVersion(State& state, const httplib::Request& req, httplib::Response& res, int port) {
  Count(state, req.path);
  std::cerr << "version query: channelId=" << req.get_param_value("channelId")
            << " groupId=" << req.get_param_value("groupId")
            << " AppVersion=" << req.get_param_value("AppVersion") << "\n";
  json cdn = json::array();
  // Uses the port really bound, which differs from the command line value when that was 0.
  if (state.cdn.empty()) {
    cdn.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
  } else {
    for (const auto& host : state.cdn) cdn.push_back(host);
  }
  json reply = {{"op", 0}, {"err", 0}, {"version", NewestVersion(state)}, {"cdnlist", cdn}};
  if (auto fault = TakeFault(state, Fault::Kind::Version, req.path)) {
    const std::string& mode = fault->argument;
    if (mode == "error") {
      reply = {{"op", 1}, {"err", 1}, {"version", ""}, {"cdnlist", json::array()}};
    } else if (mode == "not-json") {
      res.set_content("<html>no version here</html>", "text/html");
      return;
    } else if (mode == "no-cdnlist") {
      reply.erase("cdnlist");
    } else if (mode == "empty") {
      res.set_content("", "application/json");
      return;
    } else if (mode.starts_with("version:")) {
      // The offsets 8, 7 and 6 in these branches are the lengths of "version:", "status:" and
      // "delay:", so "version:1.2.3" answers with 1.2.3.
      reply["version"] = mode.substr(8);
    } else if (mode.starts_with("status:")) {
      res.status = std::atoi(mode.c_str() + 7);
      res.set_content("fault", "text/plain");
      return;
    } else if (mode.starts_with("delay:")) {
      // Keeps the wait between 0 and one minute: "delay:90000" waits 60000 ms. The sleep is cut
      // into 10 ms slices so that a shutdown can interrupt it, and the normal reply follows.
      const int ms = std::clamp(std::atoi(mode.c_str() + 6), 0, 60'000);
      for (int waited = 0; waited < ms && !g_stopping.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  res.set_content(reply.dump(), "application/json");
}

// The order of the checks decides which fault gets used up: a refused path takes none, a status
// fault fires before the file is looked for, and corrupt and stall faults are taken only once the
// file has been read.
void HandleContent(State& state, const httplib::Request& req, httplib::Response& res) {
  Count(state, req.path);
  // The leading slash must go, since joining an absolute path to state.root would discard the
  // root.
  const std::string relative = req.path.substr(1);
  if (!IsSafeRelative(relative)) {
    res.status = 403;
    res.set_content("refused path", "text/plain");
    return;
  }
  // Coming before the file lookup, this can give any chosen status even for a path that has no
  // file.
  if (auto fault = TakeFault(state, Fault::Kind::Status, req.path)) {
    res.status = std::stoi(fault->argument);
    res.set_content("fault", "text/plain");
    return;
  }
  std::error_code ec;
  // Both sides are resolved through symbolic links, so a root that is itself a link still compares
  // equal to the start of its files.
  const fs::path root = fs::weakly_canonical(state.root, ec);
  const fs::path file = fs::weakly_canonical(state.root / relative, ec);
  // Compares whole path components rather than characters, so /data/root2 does not pass as lying
  // below /data/root. The file is inside when every component of the root was matched.
  const auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (ec || rootEnd != root.end()) {  // a link that leads out of the root
    res.status = 403;
    res.set_content("refused path", "text/plain");
    return;
  }
  // A folder gets 404 as well; there are no listings.
  if (!fs::is_regular_file(file, ec)) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  bool ok = false;
  // Held by shared_ptr because the stall provider below runs after this handler has returned and
  // needs the bytes until then.
  auto body = std::make_shared<std::string>(ReadWhole(file, &ok));
  if (!ok) {
    res.status = 500;
    res.set_content("cannot read", "text/plain");
    return;
  }
  // The size test comes first so that an empty file, which has no byte to change, does not use up
  // a count.
  if (!body->empty() && TakeFault(state, Fault::Kind::Corrupt, req.path)) {
    // Inverts every 97th byte starting at 0, so at least one byte differs and the length stays the
    // same. A 200-byte body changes at 0, 97 and 194.
    for (std::size_t i = 0; i < body->size(); i += 97) (*body)[i] = static_cast<char>(~(*body)[i]);
  }
  // Checked separately from corrupt, so one request can get both: half of a changed body.
  if (TakeFault(state, Fault::Kind::Stall, req.path)) {
    const int seconds = state.stallSeconds;
    // Announces the full size, so the client keeps waiting for the half that is never sent.
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [body, seconds](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // A body of 1001 bytes sends 500 here; a one-byte body sends nothing before the stall.
          if (offset == 0 && body->size() > 1) sink.write(body->data(), body->size() / 2);
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!g_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return false;  // the body never completes
        });
    return;
  }
  res.set_content(*body, "application/octet-stream");
}

// Turns the parameters into one JSON object, counts it, and writes it to stderr and, when set, to
// the log file.
void HandleRecord(State& state, const httplib::Request& req, httplib::Response& res) {
  Count(state, req.path);
  json line = json::object();
  for (const auto& [key, value] : req.params) {
    if (key == "sessionKey") continue;  // a credential: never written down
    // When a key is sent more than once, the last value visited overwrites the earlier ones.
    line[key] = value;
  }
  // Indent -1 keeps the object on one line, as the log format needs. Bytes that are not valid
  // UTF-8 are replaced, because dump would throw on them by default.
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
  {
    // Held during the append as well, so that lines from parallel requests do not mix.
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.records;
    if (!state.recordLog.empty()) {
      // Opened anew for each record and closed before the answer is set, so a client that has its
      // answer can already find the line in the file.
      std::ofstream out(state.recordLog, std::ios::app);
      out << text << "\n";
    }
  }
  std::cerr << "record point: " << text << "\n";
  res.set_content(R"({"code":0})", "application/json");
}

// Clear runs before fault, so one request with both replaces the whole list. If the new fault is
// then refused, the old ones are already gone.
void HandleControl(State& state, const httplib::Request& req, httplib::Response& res) {
  // Only the presence of the parameter counts, not its value. The lock ends with this block, which
  // lets the one further down be taken.
  if (req.has_param("clear")) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.faults.clear();
  }
  if (req.has_param("fault")) {
    const std::string request = req.get_param_value("fault");
    // Splits at the first space, so later spaces belong to the value.
    const auto space = request.find(' ');
    std::string why;
    // Without a space ParseFault is not called and why stays empty, which selects the general
    // message below.
    auto fault = space == std::string::npos
                     ? std::optional<Fault>()
                     : ParseFault(std::string_view(request).substr(0, space),
                                  std::string_view(request).substr(space + 1), &why);
    if (!fault) {
      res.status = 400;
      res.set_content(why.empty() ? "fault needs \"KIND SPEC\"" : why, "text/plain");
      return;
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    state.faults.push_back(std::move(*fault));
  }
  res.set_content("ok", "text/plain");
}

void HandleStats(State& state, httplib::Response& res) {
  // One lock covers both figures, so the counts and the record total belong to the same moment.
  std::lock_guard<std::mutex> lock(state.mutex);
  json requests = json::object();
  for (const auto& [path, count] : state.requests) requests[path] = count;
  res.set_content(json{{"requests", requests}, {"records", state.records}}.dump(), "application/json");
}

// Returns the exit status so that main can report and leave in a single return statement.
int BadCommandLine(const std::string& why) {
  std::cerr << "vantor-content-server: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before the server, so it is destroyed after it; the handlers keep references to it.
  State state;
  int port = 0;
  bool haveRoot = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i onto the value, so the loop's own step then lands on the next option.
    const auto next = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string value;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Every option except help takes a value, so it is fetched before the name is examined. An
    // unknown word at the end of the line is therefore reported as needing a value.
    if (!next(value)) return BadCommandLine(std::string(arg) + " needs a value");
    if (arg == "--root") {
      state.root = value;
      haveRoot = true;
    } else if (arg == "--port") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535)
        return BadCommandLine("bad port \"" + value + "\"");
    } else if (arg == "--version-path") {
      state.versionPath = value;
    } else if (arg == "--record-path") {
      state.recordPath = value;
    } else if (arg == "--record-log") {
      state.recordLog = value;
    } else if (arg == "--cdn") {
      state.cdn.push_back(value);
    } else if (arg == "--stall-seconds") {
      // At least one second; text that is not a number reads as 0 and becomes 1.
      state.stallSeconds = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--version-fault" || arg == "--status" || arg == "--corrupt" ||
               arg == "--stall") {
      std::string why;
      // Dropping the two dashes leaves the same kind names that POST /control uses.
      auto fault = ParseFault(arg.substr(2), value, &why);
      if (!fault) return BadCommandLine(why);
      state.faults.push_back(std::move(*fault));
    } else {
      return BadCommandLine("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (!haveRoot) return BadCommandLine("--root is required");
  std::error_code ec;
  if (!fs::is_directory(state.root, ec)) return BadCommandLine("--root " + state.root.string() + " is not a folder");
  if (state.versionPath.empty() || state.versionPath.front() != '/' || state.recordPath.empty() ||
      state.recordPath.front() != '/')
    return BadCommandLine("endpoint paths start with /");

  // Signals are taken by one thread with sigwait, so the handlers of the
  // server threads never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before any thread is started: new threads inherit the mask, and sigwait needs the
  // signals blocked. A thread with them unblocked could be ended by the default action.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.set_tcp_nodelay(true);
  int bound = 0;
  if (port == 0) {
    bound = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  // Covers both failures: the fixed port leaves bound at 0, and bind_to_any_port returns a
  // negative value.
  if (bound <= 0) {
    std::cerr << "vantor-content-server: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }

  // Routes are added after binding, because this one needs the real port, and before listening, so
  // no request meets a missing route.
  server.Post(state.versionPath, [&state, bound](const httplib::Request& req, httplib::Response& res) {
    HandleVersion(state, req, res, bound);
  });
  server.Get(R"(/android/.*)", [&state](const httplib::Request& req, httplib::Response& res) {
    HandleContent(state, req, res);
  });
  // One handler for both methods, since form fields and query values both arrive in req.params.
  const auto record = [&state](const httplib::Request& req, httplib::Response& res) {
    HandleRecord(state, req, res);
  };
  server.Post(state.recordPath, record);
  server.Get(state.recordPath, record);
  server.Post("/control", [&state](const httplib::Request& req, httplib::Response& res) {
    HandleControl(state, req, res);
  });
  server.Get("/control/stats",
             [&state](const httplib::Request&, httplib::Response& res) { HandleStats(state, res); });

  // Sleeps until SIGINT or SIGTERM arrives. The flag is set before stop so that delayed and
  // stalled workers leave their loops while the server shuts down.
  std::thread waiter([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    g_stopping = true;
    server.stop();
  });

  std::printf("listening on 127.0.0.1:%d\n", bound);
  // Stdout is fully buffered when it goes to a pipe; without the flush, a test waiting to read the
  // chosen port would wait for good.
  std::fflush(stdout);
  // Blocks here for the whole life of the server.
  server.listen_after_bind();
  // listen ends only through the waiter's stop; wake it in case it did not.
  if (!g_stopping) pthread_kill(waiter.native_handle(), SIGTERM);
  // The waiter uses server by reference and a joinable thread must not be destroyed, so it has to
  // finish before main returns.
  waiter.join();
  return 0;
}
