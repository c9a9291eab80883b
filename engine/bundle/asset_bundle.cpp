#include "engine/bundle/asset_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>

#include "engine/graphics/assets.h"
#include "engine/object/game_object.h"
#include "engine/object/scene.h"
#include "engine/object/template.h"
#include "engine/runtime/dispatcher.h"
#include "engine/runtime/log.h"

namespace engine {

namespace {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string ZipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

void Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// What tells one version of a file from another: a file replaced (a new
// inode) or written over (a new size or change time) is a different file.
// Time stamps come from a coarse clock, so a file written over twice within
// one tick with the same length would look unchanged; the print of its
// central directory (every entry's name, sizes, CRC and offset) tells those
// apart too.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  std::optional<std::size_t> directory;  // none when it could not be read

  friend bool operator==(const FileId& a, const FileId& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec &&
           a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec &&
           a.directory.has_value() && a.directory == b.directory;
  }
};

bool ReadAt(int fd, char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, data, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

std::uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}

// A hash of the end record and the central directory of the zip archive in
// fd; nothing for a file that is no plain zip archive (libzip then judges
// it) or a zip64 one.
std::optional<std::size_t> DirectoryPrint(int fd, off_t size) {
  constexpr off_t kEndRecord = 22;
  constexpr off_t kMaxComment = 65535;
  if (size < kEndRecord) return std::nullopt;
  const off_t tail_size = std::min(size, kEndRecord + kMaxComment);
  std::string tail(static_cast<std::size_t>(tail_size), '\0');
  if (!ReadAt(fd, tail.data(), tail.size(), size - tail_size)) return std::nullopt;
  for (off_t at = tail_size - kEndRecord; at >= 0; --at) {
    const char* rec = tail.data() + at;
    if (Le32(rec) != 0x06054b50u) continue;
    const off_t comment =
        static_cast<unsigned char>(rec[20]) | (static_cast<unsigned char>(rec[21]) << 8);
    if (at + kEndRecord + comment != tail_size) continue;
    const std::uint32_t dir_size = Le32(rec + 12);
    const std::uint32_t dir_offset = Le32(rec + 16);
    if (dir_size == 0xffffffffu || dir_offset == 0xffffffffu ||
        static_cast<off_t>(dir_offset) + static_cast<off_t>(dir_size) > size ||
        dir_size > kMaxBundleIndexBytes * 8)
      return std::nullopt;
    std::string directory(dir_size, '\0');
    if (!ReadAt(fd, directory.data(), directory.size(), dir_offset)) return std::nullopt;
    directory.append(rec, static_cast<std::size_t>(kEndRecord + comment));
    return std::hash<std::string>{}(directory);
  }
  return std::nullopt;
}

// The identity of the file open at fd; nothing when it cannot be read.
std::optional<FileId> IdentityOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev,  st.st_ino,  st.st_size,
                st.st_mtim, st.st_ctim, DirectoryPrint(fd, st.st_size)};
}

// Bundles up to this size are read into memory whole when they are opened:
// one read, where libzip on the file seeks and reads for every entry (once to
// check the archive, again to load it), which costs more than the entries
// themselves in a bundle of many small assets. Larger bundles stay on the file.
constexpr off_t kMaxBufferedBundleBytes = 8 << 20;

// The archive over the first `size` bytes of fd read into memory, which the
// archive then owns; nothing, with a libzip error code in *code, on failure.
zip_t* OpenBuffered(int fd, off_t size, int* code) {
  const auto bytes = static_cast<std::size_t>(size);
  // An empty file is no archive; libzip would not take over an empty buffer.
  if (bytes == 0) {
    *code = ZIP_ER_NOZIP;
    return nullptr;
  }
  void* data = std::malloc(bytes);
  if (data == nullptr) {
    *code = ZIP_ER_MEMORY;
    return nullptr;
  }
  if (!ReadAt(fd, static_cast<char*>(data), bytes, 0)) {
    std::free(data);
    *code = ZIP_ER_READ;
    return nullptr;
  }
  zip_error_t err;
  zip_error_init(&err);
  // Made with freep set: from here the source frees the memory.
  zip_source_t* source = zip_source_buffer_create(data, bytes, 1, &err);
  if (source == nullptr) {
    std::free(data);
    *code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    return nullptr;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &err);
  if (archive == nullptr) {
    zip_source_free(source);
    *code = zip_error_code_zip(&err);
  }
  zip_error_fini(&err);
  return archive;
}

}  // namespace

struct AssetBundle::State {
  struct Entry {
    std::string name;
    AssetKind kind = AssetKind::Text;
    zip_uint64_t index = 0;
    Handle<Object> loaded;
    Handle<Sprite> sprite;  // the sprite over a whole texture, when asked for one
  };

  std::string path;
  FileId file;  // the file the archive was read from
  std::unique_ptr<zip_t, ZipDiscard> archive;
  std::vector<Entry> entries;                         // in name order
  std::unordered_map<std::string, size_t> by_folded;  // lower-cased name → entry
  Handle<AssetBundle> self;
  int scene_resolver = 0;

  bool open() const { return archive != nullptr; }

  // By name, ignoring case; a name that lacks the ".json" its asset's file
  // name ends with finds it too ("x.prefab" finds "x.prefab.json").
  Entry* Find(std::string_view name) {
    std::string folded = AsciiLower(name);
    auto it = by_folded.find(folded);
    if (it == by_folded.end()) it = by_folded.find(folded + ".json");
    return it == by_folded.end() ? nullptr : &entries[it->second];
  }

  // The entry's bytes, read by index; sizes are checked before anything is
  // allocated, and the read must reach the end so that the CRC is verified.
  std::optional<std::string> Read(zip_uint64_t index, std::uint64_t limit, std::string* error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
      Fail(error, "cannot read the size of entry " + std::to_string(index));
      return std::nullopt;
    }
    if (st.size > limit) {
      Fail(error, "entry " + std::string(st.name ? st.name : "?") + " claims " +
                      std::to_string(st.size) + " bytes, over the limit of " +
                      std::to_string(limit));
      return std::nullopt;
    }
    std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(archive.get(), index, 0));
    if (!file) {
      Fail(error, std::string("cannot open entry: ") + zip_strerror(archive.get()));
      return std::nullopt;
    }
    std::string data(static_cast<size_t>(st.size), '\0');
    zip_uint64_t got = 0;
    while (got < st.size) {
      zip_int64_t n = zip_fread(file.get(), data.data() + got, st.size - got);
      if (n <= 0) {
        Fail(error, std::string("entry is truncated or corrupt: ") + zip_file_strerror(file.get()));
        return std::nullopt;
      }
      got += static_cast<zip_uint64_t>(n);
    }
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0) {
      Fail(error, std::string("entry is longer than it claims or corrupt: ") +
                      zip_file_strerror(file.get()));
      return std::nullopt;
    }
    return data;
  }
};

namespace {

// The open bundles, in the order they were opened.
std::vector<std::weak_ptr<AssetBundle::State>>& OpenBundles() {
  static std::vector<std::weak_ptr<AssetBundle::State>> list;
  return list;
}

// Archives of bundles closed lately, still open with their index read, for a
// bundle that is opened again (a launcher reboot, a loader that unloads and
// reloads): reading the central directory and bundle.json of a bundle of many
// small assets costs more than loading all its assets. Taken back only while
// the file is unchanged; the oldest goes when there are more than this.
constexpr std::size_t kMaxParkedArchives = 8;

struct ParkedArchive {
  std::string path;
  FileId file;
  std::unique_ptr<zip_t, ZipDiscard> archive;
  std::vector<AssetBundle::State::Entry> entries;
  std::unordered_map<std::string, size_t> by_folded;
};

std::deque<ParkedArchive>& Parked() {
  static std::deque<ParkedArchive> parked;
  return parked;
}

// Closes the archive of an unloaded bundle, keeping it for a reopen when its
// file could be told apart from later versions.
void Park(AssetBundle::State& state) {
  std::unique_ptr<zip_t, ZipDiscard> archive = std::move(state.archive);
  if (!archive || !state.file.directory) return;
  auto& parked = Parked();
  std::erase_if(parked, [&](const ParkedArchive& p) { return p.path == state.path; });
  parked.push_back({state.path, state.file, std::move(archive), std::move(state.entries),
                    std::move(state.by_folded)});
  state.entries.clear();
  state.by_folded.clear();
  while (parked.size() > kMaxParkedArchives) parked.pop_front();
}

// The parked archive of that file when it is unchanged since it was read;
// a parked archive of an older version of the file is dropped.
std::optional<ParkedArchive> Unpark(const std::string& path, const FileId& file) {
  auto& parked = Parked();
  auto it = std::find_if(parked.begin(), parked.end(),
                         [&](const ParkedArchive& p) { return p.path == path; });
  if (it == parked.end()) return std::nullopt;
  std::optional<ParkedArchive> out;
  if (it->file == file) out = std::move(*it);
  parked.erase(it);
  return out;
}

void Forget(const AssetBundle::State* state) {
  auto& list = OpenBundles();
  std::erase_if(list, [state](const std::weak_ptr<AssetBundle::State>& w) {
    auto s = w.lock();
    return !s || s.get() == state;
  });
}

std::string Describe(const Object& o) { return std::string(o.TypeName()); }

Handle<Object> LoadFromState(AssetBundle::State& state, std::string_view name,
                             const ObjectType& type) {
  if (!state.open()) {
    Debug::LogError("AssetBundle " + state.path + " is closed; cannot load " + std::string(name));
    return {};
  }
  if (!IsSafeRelativePath(name)) {
    Debug::LogError("AssetBundle " + state.path + ": refused the unsafe asset name \"" +
                    std::string(name) + "\"");
    return {};
  }
  AssetBundle::State::Entry* entry = state.Find(name);
  if (entry == nullptr) {
    Debug::LogError("AssetBundle " + state.path + " has no asset named " + std::string(name));
    return {};
  }
  if (!entry->loaded) {
    std::string error;
    auto bytes = state.Read(entry->index, kMaxAssetBytes, &error);
    if (!bytes) {
      Debug::LogError("AssetBundle " + state.path + ": " + entry->name + ": " + error);
      return {};
    }
    Handle<Object> object = DecodeAsset(entry->kind, entry->name, std::move(*bytes), &error);
    if (!object) {
      Debug::LogError("AssetBundle " + state.path + ": " + entry->name + " is not a valid " +
                      std::string(AssetKindName(entry->kind)) + " asset: " + error);
      return {};
    }
    entry->loaded = object;
  }
  Object* object = entry->loaded.Get();
  // A texture asked for as a sprite gives a sprite over the whole texture.
  if (entry->kind == AssetKind::Texture && type == ObjectType::Of<Sprite>()) {
    if (!entry->sprite) {
      auto* texture = static_cast<Texture2D*>(object);
      auto sprite = Object::Create<Sprite>(texture->name());
      sprite->texturePath = entry->name;
      sprite->rect =
          Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
      entry->sprite = sprite;
    }
    return entry->sprite;
  }
  if (!type.Accepts(*object)) {
    Debug::LogError("AssetBundle " + state.path + ": " + entry->name + " is a " +
                    Describe(*object) + ", not a " + std::string(type.name()));
    return {};
  }
  return entry->loaded;
}

// Scene assets of an open bundle are offered to the scene manager by scene
// path, or by their bare scene name.
SceneManager::SceneBuilder ResolveScene(const std::weak_ptr<AssetBundle::State>& weak,
                                        std::string_view name_or_path) {
  auto state = weak.lock();
  if (!state || !state->open()) return {};
  for (auto& entry : state->entries) {
    if (entry.kind != AssetKind::Scene) continue;
    std::string path = ScenePathOfAssetName(entry.name);
    std::string_view stem(path);
    stem.remove_suffix(kSceneFileExtension.size());
    if (auto slash = stem.rfind('/'); slash != std::string_view::npos)
      stem.remove_prefix(slash + 1);
    std::string bare(stem);
    if (!EqualsIgnoreAsciiCase(path, name_or_path) && !EqualsIgnoreAsciiCase(bare, name_or_path))
      continue;
    auto asset = LoadFromState(*state, entry.name, ObjectType::Of<SceneAsset>()).As<SceneAsset>();
    if (!asset) return {};
    auto roots = std::make_shared<const nlohmann::json>(asset->roots());
    std::string asset_name = entry.name;
    return [roots, asset_name](Scene) { BuildSceneObjects(*roots, asset_name); };
  }
  return {};
}

}  // namespace

// ---- ObjectType ----

namespace {
std::vector<ObjectType>& KnownTypes() {
  static std::vector<ObjectType> types = {
      ObjectType::Any(),           ObjectType::Of<GameObject>(),
      ObjectType::Of<TextAsset>(), ObjectType::Of<JsonAsset>(),
      ObjectType::Of<Template>(),  ObjectType::Of<SceneAsset>(),
      ObjectType::Of<Material>(),  ObjectType::Of<Shader>(),
      ObjectType::Of<Texture2D>(), ObjectType::Of<Sprite>(),
      ObjectType::Of<Mesh>(),      ObjectType::Of<AssetBundleManifest>(),
  };
  return types;
}
}  // namespace

std::optional<ObjectType> ObjectType::FromName(std::string_view full_name) {
  for (const ObjectType& t : KnownTypes())
    if (t.name() == full_name) return t;
  return std::nullopt;
}

void ObjectType::Register(ObjectType type) {
  auto& types = KnownTypes();
  for (ObjectType& t : types)
    if (t.name() == type.name()) {
      t = type;
      return;
    }
  types.push_back(type);
}

bool ObjectType::Accepts(const Object& object) const {
  if (is_ == nullptr || is_(object)) return true;
  return name_ == GameObject::StaticTypeName() && dynamic_cast<const Template*>(&object) != nullptr;
}

// ---- requests ----

void AssetBundleRequest::OnCompleted(std::function<void(AssetBundleRequest&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AssetBundleRequest::Complete(Handle<Object> asset) {
  if (done_) return;
  done_ = true;
  asset_ = std::move(asset);
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) cb(*this);
}

void AssetBundleCreateRequest::OnCompleted(
    std::function<void(AssetBundleCreateRequest&)> callback) {
  if (!callback) return;
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AssetBundleCreateRequest::Complete(Handle<AssetBundle> bundle) {
  if (done_) return;
  done_ = true;
  bundle_ = std::move(bundle);
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) cb(*this);
}

// ---- manifest ----

AssetBundleManifest::AssetBundleManifest(ManifestData data)
    : Object(std::string(kManifestAssetName)), data_(std::move(data)) {}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(data_.size());
  for (const auto& [name, record] : data_) out.push_back(name);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(
    std::string_view bundle_name) const {
  auto it = data_.find(std::string(bundle_name));
  return it == data_.end() ? std::vector<std::string>{} : it->second.dependencies;
}

std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle_name) const {
  auto it = data_.find(std::string(bundle_name));
  return it == data_.end() ? std::string() : it->second.hash;
}

bool AssetBundleManifest::Contains(std::string_view bundle_name) const {
  return data_.contains(std::string(bundle_name));
}

// ---- bundle ----

AssetBundle::AssetBundle(std::shared_ptr<State> state)
    : Object(state->path), state_(std::move(state)) {}

AssetBundle::~AssetBundle() {
  // The world may be going away: only local bookkeeping here.
  if (state_) {
    Forget(state_.get());
    state_->archive.reset();
  }
}

Handle<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  auto refuse = [&](const std::string& why) {
    Debug::LogError("AssetBundle: cannot open " + path + ": " + why);
    Fail(error, why);
    return Handle<AssetBundle>();
  };
  if (path.empty()) return refuse("empty path");
  if (path.find('\0') != std::string::npos) return refuse("the path holds a NUL");

  auto state = std::make_shared<State>();
  state->path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse(std::strerror(errno));
  std::optional<FileId> identity = IdentityOf(fd);
  if (!identity) {
    const int e = errno;
    ::close(fd);
    return refuse(std::strerror(e));
  }
  if (auto parked = Unpark(path, *identity)) {
    ::close(fd);
    state->file = parked->file;
    state->archive = std::move(parked->archive);
    state->entries = std::move(parked->entries);
    state->by_folded = std::move(parked->by_folded);
    return Opened(std::move(state));
  }
  state->file = *identity;
  int code = 0;
  if (identity->size <= kMaxBufferedBundleBytes) {
    state->archive.reset(OpenBuffered(fd, identity->size, &code));
    ::close(fd);
    if (!state->archive) return refuse(ZipErrorText(code));
  } else {
    state->archive.reset(zip_fdopen(fd, ZIP_CHECKCONS, &code));
    if (!state->archive) {
      ::close(fd);  // zip_fdopen takes the descriptor only when it succeeds
      return refuse(ZipErrorText(code));
    }
  }

  zip_int64_t count = zip_get_num_entries(state->archive.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxBundleEntries + 1)
    return refuse("the archive has " + std::to_string(count) + " entries, over the limit");

  std::unordered_map<std::string, zip_uint64_t> by_name;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw =
        zip_get_name(state->archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (raw == nullptr) return refuse("an entry has no readable name");
    std::string name(raw);
    if (!IsSafeRelativePath(name)) return refuse("unsafe entry name \"" + name + "\"");
    by_name.emplace(std::move(name), static_cast<zip_uint64_t>(i));
  }
  auto index_it = by_name.find(std::string(kBundleIndexEntryName));
  if (index_it == by_name.end()) return refuse("no bundle.json");

  std::string why;
  auto index_text = state->Read(index_it->second, kMaxBundleIndexBytes, &why);
  if (!index_text) return refuse("bundle.json: " + why);
  auto index = ReadBundleIndex(*index_text, &why);
  if (!index) return refuse(why);

  state->entries.reserve(index->size());
  for (auto& e : *index) {
    auto it = by_name.find(e.name);
    if (it == by_name.end())
      return refuse("bundle.json lists " + e.name + ", which the archive lacks");
    state->entries.push_back({std::move(e.name), e.kind, it->second, {}, {}});
  }
  for (size_t i = 0; i < state->entries.size(); ++i)
    state->by_folded.emplace(AsciiLower(state->entries[i].name), i);
  return Opened(std::move(state));
}

Handle<AssetBundle> AssetBundle::Opened(std::shared_ptr<State> state) {
  auto bundle = Object::Create<AssetBundle>(state);
  state->self = bundle;
  OpenBundles().push_back(state);

  bool has_scene = std::any_of(state->entries.begin(), state->entries.end(),
                               [](const State::Entry& e) { return e.kind == AssetKind::Scene; });
  if (has_scene) {
    std::weak_ptr<State> weak = state;
    state->scene_resolver = SceneManager::AddSceneResolver(
        [weak](std::string_view n) { return ResolveScene(weak, n); });
  }
  return bundle;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  MainThreadDispatcher::Post([request, path] { request->Complete(LoadFromFile(path)); });
  return request;
}

std::vector<Handle<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<Handle<AssetBundle>> out;
  for (const auto& w : OpenBundles())
    if (auto s = w.lock(); s && s->open() && s->self) out.push_back(s->self);
  return out;
}

const std::string& AssetBundle::path() const { return state_->path; }

bool AssetBundle::Contains(std::string_view asset_name) const {
  return state_->open() && IsSafeRelativePath(asset_name) && state_->Find(asset_name) != nullptr;
}

std::optional<AssetKind> AssetBundle::KindOf(std::string_view asset_name) const {
  if (!IsSafeRelativePath(asset_name)) return std::nullopt;
  const State::Entry* e = state_->Find(asset_name);
  return e == nullptr ? std::nullopt : std::optional<AssetKind>(e->kind);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  out.reserve(state_->entries.size());
  for (const auto& e : state_->entries) out.push_back(e.name);
  return out;
}

Handle<Object> AssetBundle::LoadAsset(std::string_view asset_name, ObjectType type) {
  return LoadFromState(*state_, asset_name, type);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view asset_name,
                                                                ObjectType type) {
  if (!state_->open()) {
    Debug::LogError("AssetBundle " + state_->path + " is closed; cannot load " +
                    std::string(asset_name));
    return nullptr;
  }
  if (!IsSafeRelativePath(asset_name)) {
    Debug::LogError("AssetBundle " + state_->path + ": refused the unsafe asset name \"" +
                    std::string(asset_name) + "\"");
    return nullptr;
  }
  auto request = std::make_shared<AssetBundleRequest>();
  std::weak_ptr<State> weak = state_;
  MainThreadDispatcher::Post([request, weak, name = std::string(asset_name), type] {
    auto state = weak.lock();
    if (!state) {
      Debug::LogError("AssetBundle: the bundle was unloaded before " + name + " could load");
      request->Complete({});
      return;
    }
    request->Complete(LoadFromState(*state, name, type));
  });
  return request;
}

std::vector<Handle<Object>> AssetBundle::LoadAllAssets(ObjectType type) {
  std::vector<Handle<Object>> out;
  if (!state_->open()) return out;
  for (auto& entry : state_->entries) {
    Handle<Object> object = LoadFromState(*state_, entry.name, ObjectType::Any());
    if (object && type.Accepts(*object.Get())) out.push_back(object);
  }
  return out;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  std::shared_ptr<AssetBundle> keep = Handle<AssetBundle>(this).Lock();
  std::shared_ptr<State> state = state_;
  if (state->scene_resolver != 0) {
    SceneManager::RemoveSceneResolver(state->scene_resolver);
    state->scene_resolver = 0;
  }
  if (unloadAllLoadedObjects)
    for (auto& entry : state->entries) {
      if (entry.sprite) Object::DestroyImmediate(entry.sprite);
      if (entry.loaded) Object::DestroyImmediate(entry.loaded);
    }
  for (auto& entry : state->entries) {
    entry.loaded.Reset();
    entry.sprite.Reset();
  }
  Park(*state);
  Forget(state.get());
  if (keep) Object::DestroyImmediate(Handle<Object>(keep));
}

Handle<Object> AssetBundle::FindAsset(std::string_view asset_name, ObjectType type) {
  if (!IsSafeRelativePath(asset_name)) return {};
  auto list = OpenBundles();  // a load may open nothing, but keep the walk stable
  for (const auto& w : list) {
    auto s = w.lock();
    if (!s || !s->open() || s->Find(asset_name) == nullptr) continue;
    return LoadFromState(*s, asset_name, type);
  }
  return {};
}

void ReadLocalTimeZoneOnce() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
}

}  // namespace engine
