/*
 * Turns the style file and the server's catalogue into a folder of pictures, sounds and a
 * manifest. RunGenerator resolves fonts, collects the art and sound specs, and makes each one a
 * Job with a key hashed from what it depends on. Keys are compared with those saved by the
 * previous run, and a pool of threads runs only the jobs that differ or lack their file. The new
 * keys are saved before errors are reported, so finished work survives a failed run; the manifest
 * is written only when every job has succeeded.
 */
#include "generator.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "canvas.h"
#include "catalog.h"
#include "manifest.h"
#include "sound_catalog.h"
#include "style.h"
#include "wav.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// `ok` tells whether the file could be opened; otherwise the result is empty. Binary mode and
// stream iterators keep each byte, which matters because the program file is read this way too.
std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream f(path, std::ios::binary);
  *ok = bool(f);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Sixteen zero-padded digits and the terminator take 17 of the 20 bytes.
std::string HexKey(uint64_t v) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The affinity mask counts the CPUs this process may use, which can be fewer than the machine has.
// The fallback may report 0 when it does not know, hence the minimum of 1.
int AvailableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// `run` holds references to its spec and to locals of RunGenerator, so it must be called while
// those still exist.
struct Job {
  std::string file;                  // output, relative to the out folder
  std::string key;                   // changes whenever the output would
  std::function<std::string()> run;  // returns an error text or ""
};

nlohmann::json Border(const ArtSpec& a) {
  return {a.border[0], a.border[1], a.border[2], a.border[3]};
}

}  // namespace

// Bad input, JSON or fonts end the run with 1 before the output folder is touched.
int RunGenerator(const GeneratorOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  const std::string style_text = ReadFile(options.style_file, &ok);
  if (!ok) {
    std::fprintf(stderr, "[assets] cannot read the style file %s\n", options.style_file.c_str());
    return 1;
  }
  const std::string catalogue_text = ReadFile(options.catalogue_file, &ok);
  if (!ok) {
    std::fprintf(stderr, "[assets] cannot read the catalogue %s; the server folder provides it\n",
                 options.catalogue_file.c_str());
    return 1;
  }
  std::vector<Theme> themes;
  std::unique_ptr<Style> style;
  try {
    style = std::make_unique<Style>(style_text);
    themes = ReadThemes(catalogue_text);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[assets] bad style or catalogue JSON: %s\n", e.what());
    return 1;
  }

  ArtContext context;
  // A borrowed pointer: `style` has to live until the worker threads are joined.
  context.style = style.get();
  const std::pair<std::string*, const char*> roles[] = {{&context.title_font, "Fonts/SecularOne-Regular"},
                                                        {&context.number_font, "Fonts/Montserrat-Bold"},
                                                        {&context.button_font, "Fonts/Asap-Bold"},
                                                        {&context.display_font, "Fonts/PaytoneOne-Regular"},
                                                        {&context.symbol_font, "Fonts/Coiny-Regular"}};
  nlohmann::json fonts = nlohmann::json::object();
  // Each font is resolved before any drawing, so a missing one stops the run early. The same table
  // becomes the manifest's fonts section.
  for (const auto& path : style->FontPaths()) {
    const std::string file = style->FontFile(path);
    if (file.empty()) {
      std::fprintf(stderr,
                   "[assets] no installed font for %s; run ./dev setup (style.json lists the choices)\n",
                   path.c_str());
      return 1;
    }
    fonts[path] = {{"file", file}};
  }
  for (auto& [slot, path] : roles) *slot = style->FontFile(path);

  // Everything an output depends on beyond its own signature: this program and the style.
  bool self_ok = false;
  const std::string self = ReadFile("/proc/self/exe", &self_ok);
  // The hash of the running program feeds the hash of the style, which feeds every key, so
  // changing either remakes everything. The catalogue is left out on purpose of scope: a new theme
  // affects only outputs whose own file, size or signature changes.
  const uint64_t base = Fnv64(style_text, Fnv64(self));

  fs::create_directories(options.out_dir);
  const std::string work_dir = options.out_dir + "/.work";
  fs::create_directories(work_dir);

  // Jobs refer to elements of these four vectors, so the vectors must not grow or be reordered
  // once jobs are being added.
  std::vector<ArtSpec> sprites = SpriteCatalog(themes);
  std::vector<ArtSpec> pictures = PictureCatalog(themes);
  std::vector<ArtSpec> server = ServerPictureCatalog();
  std::vector<SoundSpec> sounds = SoundCatalog();

  std::vector<Job> jobs;
  auto add_art = [&](const ArtSpec& a) {
    const std::string key = HexKey(Fnv64(a.signature + "|" + std::to_string(a.width) + "x" +
                                             std::to_string(a.height) + "@" + std::to_string(a.ppu),
                                         base));
    jobs.push_back({a.file, key, [&a, &context, &options]() -> std::string {
                      const std::string out = options.out_dir + "/" + a.file;
                      fs::create_directories(fs::path(out).parent_path());
                      Canvas canvas(a.width, a.height, a.ppu);
                      a.draw(canvas.cr(), context);
                      // A cairo context keeps its first error and ignores later drawing, so one
                      // check after the whole drawing is enough.
                      if (cairo_status(canvas.cr()) != CAIRO_STATUS_SUCCESS)
                        return std::string("cairo: ") + cairo_status_to_string(cairo_status(canvas.cr()));
                      return canvas.SavePng(out) ? "" : "cannot write " + out;
                    }});
  };
  for (const auto& a : sprites) add_art(a);
  for (const auto& a : pictures) add_art(a);
  for (const auto& a : server) add_art(a);
  for (const auto& s : sounds) {
    const std::string key = HexKey(Fnv64(s.path + "|" + s.text + "|" + std::to_string(int(s.kind)), base));
    jobs.push_back(
        {s.file, key, [&s, &options, &work_dir]() { return RenderSound(s, options.out_dir, work_dir); }});
  }

  // Which outputs are still current.
  const std::string state_path = options.out_dir + "/.generated.json";
  nlohmann::json state = nlohmann::json::object();
  {
    std::ifstream f(state_path);
    if (f) {
      // Parsing without exceptions yields a discarded value for broken text. That is not an
      // object, so the state starts empty and everything is made again.
      state = nlohmann::json::parse(f, nullptr, false);
      if (!state.is_object()) state = nlohmann::json::object();
    }
  }
  // Outputs of an earlier run that no longer belong (a theme left the catalogue) are removed.
  {
    std::set<std::string> wanted;
    for (const auto& job : jobs) wanted.insert(job.file);
    // Names are gathered first because erasing from `state` while iterating over it would
    // invalidate the loop. Only files recorded by an earlier run are candidates, so anything else
    // in the folder is left alone.
    std::vector<std::string> stale;
    for (const auto& [file, key] : state.items())
      if (!wanted.count(file)) stale.push_back(file);
    for (const auto& file : stale) {
      std::error_code ignored;
      fs::remove(options.out_dir + "/" + file, ignored);
      state.erase(file);
    }
  }
  // Points into `jobs`, which must not grow from here on.
  std::vector<Job*> todo;
  for (auto& job : jobs)
    if (state.value(job.file, "") != job.key || !fs::exists(options.out_dir + "/" + job.file))
      todo.push_back(&job);

  // Never more threads than jobs: 3 due on 16 CPUs gives 3. With nothing due this is 1, but the
  // pool loop then starts none.
  const int threads =
      std::max(1, std::min<int>(options.jobs > 0 ? options.jobs : AvailableCpus(), int(todo.size())));
  if (!options.quiet)
    std::printf("[assets] %zu assets, %zu up to date, %zu to make on %d thread(s)\n", jobs.size(),
                jobs.size() - todo.size(), todo.size(), todo.empty() ? 0 : threads);
  std::fflush(stdout);
  std::atomic<size_t> next{0}, done{0};
  std::mutex mutex;
  std::vector<std::string> errors;
  int last_tenth = 0;
  auto worker = [&] {
    // The atomic increment hands each index to exactly one thread, and a thread ends when its
    // index passes the list.
    for (size_t i = next++; i < todo.size(); i = next++) {
      Job& job = *todo[i];
      const std::string error = job.run();
      // Taken only after the job has run, so drawing is parallel while `state`, `errors`,
      // `last_tenth` and the progress lines are touched by one thread at a time. A failed job
      // keeps its old key or none.
      std::lock_guard lock(mutex);
      if (error.empty())
        state[job.file] = job.key;
      else
        errors.push_back(job.file + ": " + error);
      const size_t d = ++done;
      // Prints only when a new tenth is reached: with 4 jobs the values are 2, 5, 7 and 10, shown
      // as 20, 50, 70 and 100 percent.
      const int tenth = int(d * 10 / todo.size());
      if (!options.quiet && tenth > last_tenth) {
        last_tenth = tenth;
        std::printf("[assets] %3d%% (%zu/%zu) %s\n", tenth * 10, d, todo.size(), job.file.c_str());
        std::fflush(stdout);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads && !todo.empty(); ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  {
    // Written beside the old state and renamed over it, so an interrupted write leaves the old one
    // whole. The inner scope closes the stream before the rename.
    std::ofstream f(state_path + ".tmp", std::ios::trunc);
    f << state.dump(1);
  }
  fs::rename(state_path + ".tmp", state_path);
  if (!errors.empty()) {
    for (const auto& e : errors) std::fprintf(stderr, "[assets] failed: %s\n", e.c_str());
    std::fprintf(stderr, "[assets] %zu asset(s) failed; fix the cause above and build again\n",
                 errors.size());
    return 1;
  }

  nlohmann::json manifest = {{"version", 1}};
  nlohmann::json sprite_map = nlohmann::json::object(), image_map = nlohmann::json::object(),
                 sequence_map = nlohmann::json::object(), sound_map = nlohmann::json::object();
  for (const auto& a : sprites)
    sprite_map[a.name] = {
        {"file", a.file}, {"size", {a.width, a.height}}, {"ppu", a.ppu}, {"border", Border(a)}};
  for (const auto& a : pictures) {
    image_map[a.name] = {
        {"file", a.file}, {"size", {a.width, a.height}}, {"ppu", a.ppu}, {"border", Border(a)}};
    // Groups numbered frames under their folder: Images/light/a/2 is added to the list for
    // Images/light/a. Frames keep catalogue order, as nothing sorts them here. A name without a
    // slash becomes its own tail and then fails the prefix test.
    const auto slash = a.name.rfind('/');
    const std::string tail = a.name.substr(slash + 1);
    if (!tail.empty() && std::all_of(tail.begin(), tail.end(), ::isdigit) &&
        a.name.rfind("Images/light/", 0) == 0)
      sequence_map[a.name.substr(0, slash)].push_back(a.name);
  }
  for (const auto& s : sounds) {
    // Measured from the file on disk, so clips kept from an earlier run get a duration as well.
    const double duration = WavDuration(options.out_dir + "/" + s.file);
    sound_map[s.path] = {{"file", s.file}, {"duration", duration}};
  }
  manifest["sprites"] = sprite_map;
  manifest["images"] = image_map;
  manifest["sequences"] = sequence_map;
  manifest["sounds"] = sound_map;
  manifest["fonts"] = fonts;
  manifest["materials"] = style->Json().at("materials");
  manifest["gradients"] = style->Json().at("gradients");
  nlohmann::json server_list = nlohmann::json::array();
  for (const auto& a : server) server_list.push_back(a.file);
  manifest["server_pictures"] = server_list;
  if (!WriteManifest(options.out_dir, manifest)) {
    std::fprintf(stderr, "[assets] cannot write %s/%s\n", options.out_dir.c_str(), MANIFEST_FILE);
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!options.quiet)
    std::printf("[assets] manifest written: %zu sprites, %zu pictures, %zu clips in %.1f s\n", sprites.size(),
                pictures.size(), sounds.size(), seconds);
  return 0;
}

}  // namespace assets
