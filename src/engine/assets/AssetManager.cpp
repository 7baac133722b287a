// How a load runs. loadQueue() turns the queue into a batch; its files become jobs that wait in one
// queue shared by all batches, of which at most kMaxParallelFiles run at once. A job reads (or fetches)
// its file and decodes it on a worker thread, then posts the result back. Results are committed in the
// batch's own order as soon as every earlier one is in: pictures are uploaded here, on the main thread.
// When all files are in, atlas and font descriptions are paired with their pictures, and the batch
// reports 1. Prefetched files are decoded the same way, all handed to the workers at once; a job for
// such a file takes the result over (or waits for its decoding) instead of decoding it again.
//
// A picture from a file is registered as a FileTexture: a texture source of the picture's size that
// holds the renderer's upload while it is needed and can make it again from the file. Every frame
// releaseUnused() looks at who shares each picture; one held by nobody but the store for
// kReleaseAfterMs lets its upload go, and the next draw of it (the renderer asks for its handle)
// reads, decodes and uploads it again on the main thread.
#include "engine/assets/AssetManager.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <unordered_map>

#include "engine/assets/XmlTags.h"
#include "platform/fs/Paths.h"
#include "platform/image/ImageCodec.h"

namespace engine::assets {

namespace stdfs = std::filesystem;
using nlohmann::json;

enum class Kind { Missing, Failed, Texture, Sound, Object, Atlas, Font, Bytes };

struct AssetManager::Decoded {
    Kind kind = Kind::Failed;
    std::string source;
    std::string name;
    std::string error;
    display::Image image;
    std::shared_ptr<sound::Sound> sound;
    std::shared_ptr<const json> object;
    AtlasDescription atlas;
    std::string xml;       // font description
    std::string fontPage;  // page picture named by the font
    std::shared_ptr<const text::FontDescription> font;  // the description as read
    std::shared_ptr<const std::vector<uint8_t>> bytes;
};

struct AssetManager::Batch {
    std::vector<Item> items;
    std::vector<std::unique_ptr<Decoded>> results;
    std::vector<bool> done;
    size_t committed = 0;
    Progress onProgress;
    double reported = -1;
    struct Pending {
        std::string source;
        std::string name;
        AtlasDescription atlas;
        std::string xml;
        std::string page;
        std::shared_ptr<const text::FontDescription> description;
        bool font = false;
    };
    std::vector<Pending> builds;

    void report(double value) {
        if (value <= reported || value >= 1) return;
        reported = value;
        if (onProgress) onProgress(value);
    }
};

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isRemote(const std::string& s) {
    std::string l = lower(s.substr(0, 8));
    return l.starts_with("http://") || l.starts_with("https://");
}

// The extension of a path or address, lower case, without the dot.
std::string extensionOf(const std::string& source) {
    std::string path = source;
    if (isRemote(path)) path = path.substr(0, path.find_first_of("?#"));
    size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? std::string() : lower(file.substr(dot + 1));
}

char firstNonBlank(const std::vector<uint8_t>& b) {
    size_t i = 0;
    if (b.size() >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf) i = 3;  // UTF-8 byte order mark
    for (; i < b.size(); ++i)
        if (!std::isspace(b[i])) return static_cast<char>(b[i]);
    return 0;
}

void decodeXml(AssetManager::Decoded& d, const std::string& text, bool mustBeAsset) {
    std::string error;
    auto doc = scanXml(text, &error);
    if (!doc) {
        d.kind = mustBeAsset ? Kind::Failed : Kind::Bytes;
        d.error = "not readable XML: " + error;
        return;
    }
    if (doc->root == "TextureAtlas") {
        auto atlas = TextureAtlas::parseXml(text, &error);
        if (!atlas) {
            d.kind = Kind::Failed;
            d.error = "broken atlas description: " + error;
            return;
        }
        d.kind = Kind::Atlas;
        d.atlas = std::move(*atlas);
        return;
    }
    if (doc->root == "font") {
        if (!doc->complete) {
            d.kind = Kind::Failed;
            d.error = "broken font description: it ends before </font>";
            return;
        }
        for (auto& t : doc->tags) {
            if (t.name == "page" && t.attributes.count("file")) {
                d.fontPage = t.attributes.at("file");
                break;
            }
        }
        if (d.fontPage.empty()) {
            d.kind = Kind::Failed;
            d.error = "broken font description: no page picture";
            return;
        }
        // Read here, on the worker, so that the main thread only cuts the glyphs from the page.
        try {
            d.font = std::make_shared<const text::FontDescription>(text::FontDescription::parse(text));
        } catch (const std::exception& e) {
            d.kind = Kind::Failed;
            d.error = std::string("broken font description: ") + e.what();
            return;
        }
        d.kind = Kind::Font;
        d.xml = text;
        return;
    }
    d.kind = Kind::Bytes;
}

void decodeJson(AssetManager::Decoded& d, const std::vector<uint8_t>& bytes, bool mustBeJson) {
    try {
        d.object = std::make_shared<const json>(json::parse(bytes.begin(), bytes.end()));
        d.kind = Kind::Object;
    } catch (const json::exception& e) {
        d.kind = mustBeJson ? Kind::Failed : Kind::Bytes;
        d.error = std::string("invalid JSON: ") + e.what();
    }
}

// What the texture factory wants done to decoded pixels before they reach it.
struct UploadForm {
    bool premultiply = false;
    bool packGrey = false;
};

UploadForm uploadForm(const display::TextureFactory& factory) {
    return {factory.premultipliesAlpha(), factory.packsGreyPixels()};
}

// Runs on a worker thread: classifies the bytes by extension and content and decodes them.
// A picture uploaded when drawn is only measured here (its header, for a PNG); it is decoded when drawn.
// Pictures are premultiplied, and grey ones packed as luminance and alpha, here for a texture factory
// that wants them so, off the main thread.
void decodeBytes(AssetManager::Decoded& d, std::vector<uint8_t> bytes, sound::SoundSystem* sounds,
                 bool whenDrawn, UploadForm form) {
    std::string ext = extensionOf(d.source);
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif") {
        auto img = whenDrawn ? platform::image::probePng(bytes.data(), bytes.size())
                             : platform::image::DecodedImage{};
        if (!img.ok()) img = platform::image::decode(bytes.data(), bytes.size());
        if (whenDrawn) img.rgba = {};
        if (!img.ok()) {
            d.kind = Kind::Failed;
            d.error = "not a readable picture: " + img.error;
            return;
        }
        d.kind = Kind::Texture;
        d.image = display::Image{img.width, img.height, std::move(img.rgba)};
        if (form.premultiply) display::premultiplyAlpha(d.image);
        if (form.packGrey && !whenDrawn) display::packGreyPixels(d.image);
        return;
    }
    if ((ext == "mp3" || ext == "wav" || ext == "ogg") && sounds) {
        std::string error;
        // A sound from a file may be read from it again when played; fetched bytes cannot.
        d.sound =
            sounds->decode(bytes.data(), bytes.size(), &error, isRemote(d.source) ? std::string() : d.source);
        if (!d.sound) {
            d.kind = Kind::Failed;
            d.error = "not a readable sound: " + error;
            return;
        }
        d.kind = Kind::Sound;
        return;
    }
    char first = firstNonBlank(bytes);
    if (ext == "json" || first == '{' || first == '[') {
        decodeJson(d, bytes, ext == "json");
        if (d.kind != Kind::Bytes) return;
    } else if (ext == "xml" || ext == "fnt" || first == '<') {
        decodeXml(d, std::string(bytes.begin(), bytes.end()), ext == "xml" || ext == "fnt");
        if (d.kind != Kind::Bytes) return;
    }
    d.kind = Kind::Bytes;
    d.error.clear();
    d.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// Runs on a worker thread: reads the file (unless its bytes were fetched) and decodes it.
std::unique_ptr<AssetManager::Decoded> readAndDecode(const std::string& source,
                                                     std::optional<std::vector<uint8_t>> fetched,
                                                     sound::SoundSystem* sounds, bool whenDrawn,
                                                     UploadForm form) {
    auto d = std::make_unique<AssetManager::Decoded>();
    d->source = source;
    d->name = AssetManager::assetName(source);
    std::optional<std::vector<uint8_t>> bytes = std::move(fetched);
    if (!bytes) {
        std::error_code ec;
        if (!stdfs::is_regular_file(source, ec)) {
            d->kind = Kind::Missing;  // gone since it was enqueued: skipped without a word
        } else {
            bytes = platform::fs::readFileBytes(source, &d->error);
            if (!bytes) d->kind = Kind::Failed;
        }
    }
    if (bytes) decodeBytes(*d, std::move(*bytes), sounds, whenDrawn, form);
    return d;
}

}  // namespace

class AssetManager::FileTexture final : public display::TextureSource {
  public:
    FileTexture(AssetManager& store, std::string path, int width, int height,
                std::shared_ptr<display::TextureSource> upload, bool whenDrawn)
        : m_store(&store),
          m_alive(store.m_alive),
          m_path(std::move(path)),
          m_width(width),
          m_height(height),
          m_upload(std::move(upload)),
          m_whenDrawn(whenDrawn),
          m_lastDrawn(store.m_lastSweep) {}

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // Asked for by the renderer as it draws: a released picture is uploaded again first.
    uint32_t handle() const override {
        auto* self = const_cast<FileTexture*>(this);
        if (!m_alive.lock()) return m_upload ? m_upload->handle() : 0;
        if (!m_upload && !m_failed) m_store->upload(*self);
        self->m_lastDrawn = m_store->m_lastSweep;
        return m_upload ? m_upload->handle() : 0;
    }
    // Skipped by a frame that redraws only a changed area: still on screen, so not let go as undrawn.
    void shownUndrawn() const override {
        if (m_alive.lock()) const_cast<FileTexture*>(this)->m_lastDrawn = m_store->m_lastSweep;
    }

    const std::string& path() const { return m_path; }
    const std::shared_ptr<display::TextureSource>& uploaded() const { return m_upload; }
    void setUploaded(std::shared_ptr<display::TextureSource> upload) { m_upload = std::move(upload); }
    void fail() { m_failed = true; }
    size_t bytes() const { return static_cast<size_t>(m_width) * m_height * 4; }

    // Called by the sweep with whether anything but the store holds the picture. Its upload goes when
    // nothing has held it for kReleaseAfterMs; a picture uploaded when drawn also when it has not
    // been drawn for kUndrawnReleaseMs (a chat picture scrolled far out of sight).
    void seen(bool held, int64_t nowMs) {
        if (held)
            m_unheldSince = -1;
        else if (m_unheldSince < 0)
            m_unheldSince = nowMs;
        if (!m_upload) return;
        if (m_lastDrawn < 0) m_lastDrawn = nowMs;  // drawn before the first sweep
        if ((!held && nowMs - m_unheldSince >= kReleaseAfterMs) ||
            (m_whenDrawn && nowMs - m_lastDrawn >= kUndrawnReleaseMs))
            m_upload.reset();
    }

  private:
    AssetManager* m_store;
    std::weak_ptr<bool> m_alive;
    std::string m_path;
    int m_width, m_height;
    std::shared_ptr<display::TextureSource> m_upload;
    bool m_whenDrawn;     // seldom shown: uploaded when drawn and let go when not drawn for long
    int64_t m_lastDrawn;  // the sweep's time when it was last drawn (or made)
    int64_t m_unheldSince = -1;
    bool m_failed = false;  // the file could not be read again: not tried on every frame
};

AssetManager::AssetManager(core::RunLoop& loop, display::TextureFactory& textures, sound::SoundSystem* sounds,
                           std::unique_ptr<Fetcher> fetcher, Log log)
    : m_loop(loop),
      m_textureFactory(textures),
      m_sounds(sounds),
      m_fetcher(fetcher ? std::move(fetcher) : std::make_unique<NoNetworkFetcher>()),
      m_log(log ? std::move(log) : Log([](const std::string& line) { std::cerr << line << '\n'; })),
      m_workers(std::make_unique<core::WorkerPool>(kMaxParallelFiles)) {}

AssetManager::~AssetManager() {
    m_alive.reset();
    m_workers.reset();  // joins; results still posted are dropped by the alive check
}

void AssetManager::setFetcher(std::unique_ptr<Fetcher> fetcher) {
    m_fetcher = fetcher ? std::move(fetcher) : std::make_unique<NoNetworkFetcher>();
}

std::string AssetManager::assetName(const std::string& pathOrUrl) {
    std::string path = pathOrUrl;
    if (isRemote(path)) path = path.substr(0, path.find_first_of("?#"));
    size_t slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && dot > 0) file.resize(dot);
    for (size_t p; (p = file.find("%20")) != std::string::npos;) file.replace(p, 3, " ");
    return file;
}

void AssetManager::enqueue(const std::vector<std::string>& items) {
    for (auto& i : items) enqueue(i);
}

void AssetManager::enqueue(const std::string& item) {
    if (item.empty()) return;
    if (isRemote(item)) {
        m_queue.push_back(Item{item, true});
        return;
    }
    std::error_code ec;
    auto status = stdfs::status(item, ec);
    if (ec || !stdfs::exists(status)) {
        // A file the game can do without; said once, not on every load that lists it.
        if (m_reportedMissing.insert(item).second) m_log("assets: missing " + item);
        return;
    }
    if (stdfs::is_directory(status)) enqueueFolder(item);
    else if (stdfs::is_regular_file(status)) m_queue.push_back(Item{item, false});
}

void AssetManager::enqueueFolder(const std::string& folder) {
    // Sorted, so that a folder loads (and replaces by name) the same way on every machine. The
    // entries keep the type the listing gave (no status call per file but for links, followed).
    std::vector<stdfs::directory_entry> entries;
    std::error_code ec;
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files and folders
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (auto& e : entries) {
        std::error_code sec;
        if (e.is_directory(sec)) enqueueFolder(e.path().string());
        else if (e.is_regular_file(sec)) m_queue.push_back(Item{e.path().string(), false});
    }
}

void AssetManager::loadQueue(Progress onProgress) {
    auto batch = std::make_shared<Batch>();
    batch->items = std::exchange(m_queue, {});
    // A file listed twice (a folder and a folder inside it) is read once, where it comes last: what
    // it registers by name then ends as it would have, and no worker decodes it a second time.
    std::unordered_map<std::string, size_t> last;
    for (size_t i = 0; i < batch->items.size(); ++i) last[batch->items[i].source] = i;
    if (last.size() < batch->items.size()) {
        std::vector<Item> once;
        once.reserve(last.size());
        for (size_t i = 0; i < batch->items.size(); ++i)
            if (last[batch->items[i].source] == i) once.push_back(std::move(batch->items[i]));
        batch->items = std::move(once);
    }
    batch->onProgress = std::move(onProgress);
    if (batch->items.empty()) {
        if (batch->onProgress) batch->onProgress(1.0);
        return;
    }
    batch->results.resize(batch->items.size());
    batch->done.assign(batch->items.size(), false);
    m_batches.push_back(batch);
    for (size_t i = 0; i < batch->items.size(); ++i) m_waiting.push_back(Job{batch, i});
    startJobs();
}

void AssetManager::startJobs() {
    // A file whose prefetched result is in reads and decodes nothing: it takes no decoding slot, so
    // that a load of many such files completes in one turn of the loop instead of three files per
    // turn (each turn may wait behind other work of the main thread, as the story's load).
    auto decoded = [this](const Job& job) {
        const Item& item = job.batch->items[job.index];
        if (item.remote) return false;
        auto it = m_prefetched.find(item.source);
        return it != m_prefetched.end() && it->second->done;
    };
    while (!m_waiting.empty() && (m_inFlight < kMaxParallelFiles || decoded(m_waiting.front()))) {
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_inFlight;
        startJob(std::move(job));
    }
}

void AssetManager::prefetch(const std::vector<std::string>& items) {
    auto queued = std::exchange(m_queue, {});
    enqueue(items);
    auto files = std::exchange(m_queue, std::move(queued));
    // All are handed to the workers at once, not a few at a time as a load's files are: the workers
    // then go from one to the next without waiting for the main thread, which is busy elsewhere (with
    // the window) while they decode. A load's own files queue behind them.
    for (auto& f : files) {
        if (f.remote || m_prefetched.count(f.source)) continue;
        auto entry = std::make_shared<Prefetch>();
        m_prefetched[f.source] = entry;
        startPrefetch(f.source, entry);
    }
}

void AssetManager::forgetPrefetched() {
    m_prefetched.clear();
}

void AssetManager::startPrefetch(const std::string& source, const std::shared_ptr<Prefetch>& entry) {
    entry->started = true;
    std::weak_ptr<bool> alive = m_alive;
    sound::SoundSystem* sounds = m_sounds;
    core::RunLoop* loop = &m_loop;
    auto token = std::make_shared<core::WorkToken>(loop->beginWork());
    bool whenDrawn = uploadsWhenDrawn(source);
    UploadForm form = uploadForm(m_textureFactory);
    m_workers->push([this, alive, source, entry, sounds, loop, token, whenDrawn, form]() mutable {
        auto shared =
            std::shared_ptr<Decoded>(readAndDecode(source, std::nullopt, sounds, whenDrawn, form).release());
        loop->post([this, alive, source, entry, shared] {
            if (!alive.lock()) return;
            auto result = std::make_unique<Decoded>(std::move(*shared));
            if (entry->claimant) {
                // A load asked for the file while it was being decoded and has waited for it.
                Job job = *entry->claimant;
                jobDone(job.batch, job.index, std::move(result));
                return;
            }
            auto it = m_prefetched.find(source);
            if (it != m_prefetched.end() && it->second == entry) {
                entry->done = true;
                entry->result = std::move(result);
            }
        });
        token.reset();
    });
}

bool AssetManager::takePrefetched(const Job& job) {
    const std::string& source = job.batch->items[job.index].source;
    auto it = m_prefetched.find(source);
    if (it == m_prefetched.end()) return false;
    auto entry = it->second;
    m_prefetched.erase(it);
    if (!entry->started) return false;  // not begun: the load decodes it itself
    if (!entry->done) {
        entry->claimant = job;  // finishes when the decoding does
        return true;
    }
    // Decoded already. Completions come through the loop, as a worker's would.
    std::weak_ptr<bool> alive = m_alive;
    auto result = std::shared_ptr<Decoded>(entry->result.release());
    m_loop.post([this, alive, job, result] {
        if (alive.lock()) jobDone(job.batch, job.index, std::make_unique<Decoded>(std::move(*result)));
    });
    return true;
}

void AssetManager::startJob(Job job) {
    const Item& item = job.batch->items[job.index];
    std::weak_ptr<bool> alive = m_alive;
    auto batch = job.batch;
    size_t index = job.index;
    std::string source = item.source;
    sound::SoundSystem* sounds = m_sounds;
    core::RunLoop* loop = &m_loop;

    bool whenDrawn = !item.remote && uploadsWhenDrawn(source);
    UploadForm form = uploadForm(m_textureFactory);
    auto decodeOnWorker = [this, alive, batch, index, source, sounds, loop, whenDrawn,
                           form](std::optional<std::vector<uint8_t>> fetched) {
        auto token = std::make_shared<core::WorkToken>(loop->beginWork());
        m_workers->push([this, alive, batch, index, source, sounds, loop, token, whenDrawn, form,
                         fetched = std::move(fetched)]() mutable {
            auto shared = std::shared_ptr<Decoded>(
                readAndDecode(source, std::move(fetched), sounds, whenDrawn, form).release());
            loop->post([this, alive, batch, index, shared] {
                if (!alive.lock()) return;
                jobDone(batch, index, std::unique_ptr<Decoded>(new Decoded(std::move(*shared))));
            });
            token.reset();
        });
    };

    if (!item.remote) {
        if (takePrefetched(job)) return;
        decodeOnWorker(std::nullopt);
        return;
    }
    m_startingFetch = true;
    m_fetcher->fetch(source, [this, alive, batch, index, source, decodeOnWorker, loop](
                                 std::optional<std::vector<uint8_t>> bytes, const std::string& error) {
        if (!alive.lock()) return;
        if (!bytes) {
            auto d = std::make_shared<Decoded>();
            d->source = source;
            d->name = assetName(source);
            d->kind = Kind::Failed;
            d->error = "could not be fetched: " + error;
            auto done = [this, alive, batch, index, d] {
                if (alive.lock()) jobDone(batch, index, std::make_unique<Decoded>(std::move(*d)));
            };
            // A fetcher that fails at once would otherwise recurse through every queued address.
            if (m_startingFetch) loop->post(done);
            else done();
            return;
        }
        decodeOnWorker(std::move(bytes));
    });
    m_startingFetch = false;
}

void AssetManager::jobDone(const std::shared_ptr<Batch>& batch, size_t index, std::unique_ptr<Decoded> result) {
    --m_inFlight;
    batch->results[index] = std::move(result);
    batch->done[index] = true;
    commitReady(batch);
    startJobs();
}

void AssetManager::commitReady(const std::shared_ptr<Batch>& batch) {
    while (batch->committed < batch->items.size() && batch->done[batch->committed]) {
        auto& d = batch->results[batch->committed];
        if (d->kind == Kind::Atlas || d->kind == Kind::Font) {
            Batch::Pending p;
            p.source = d->source;
            p.font = d->kind == Kind::Font;
            if (p.font) {
                p.xml = std::move(d->xml);
                p.description = std::move(d->font);
                p.page = d->fontPage;
                p.name = assetName(d->fontPage);
            } else {
                p.atlas = std::move(d->atlas);
                p.name = p.atlas.imagePath.empty() ? d->name : assetName(p.atlas.imagePath);
            }
            batch->builds.push_back(std::move(p));
        } else {
            commit(*d);
        }
        d.reset();
        ++batch->committed;
        batch->report(0.9 * static_cast<double>(batch->committed) / static_cast<double>(batch->items.size()));
    }
    if (batch->committed == batch->items.size()) finishBatch(batch);
}

void AssetManager::skip(const std::string& source, const std::string& why) {
    m_log("assets: skipped " + source + ": " + why);
}

void AssetManager::commit(Decoded& d) {
    switch (d.kind) {
    case Kind::Missing:
        return;
    case Kind::Failed:
        skip(d.source, d.error);
        return;
    case Kind::Texture: {
        bool remote = isRemote(d.source);
        if (!remote && uploadsWhenDrawn(d.source)) d.image.rgba = {};  // decoded before the rule was set
        std::shared_ptr<display::TextureSource> source;
        if (d.image.rgba.empty() && !remote) {
            // Measured only: uploaded when first drawn.
            source =
                std::make_shared<FileTexture>(*this, d.source, d.image.width, d.image.height, nullptr, true);
        } else {
            // A picture from a file can be decoded again, so the renderer need not keep it.
            int w = d.image.width, h = d.image.height;
            source = remote ? m_textureFactory.createTexture(d.image)
                            : m_textureFactory.createReloadableTexture(std::move(d.image));
            if (!source) {
                skip(d.source, "the picture could not be uploaded");
                return;
            }
            if (!remote)
                source = std::make_shared<FileTexture>(*this, d.source, w, h, std::move(source), false);
        }
        m_textures[d.name] = display::Texture::whole(std::move(source), d.name);
        return;
    }
    case Kind::Sound:
        m_soundAssets[d.name] = std::move(d.sound);
        return;
    case Kind::Object:
        m_objects[d.name] = std::move(d.object);
        return;
    case Kind::Bytes:
        m_bytes[d.name] = std::move(d.bytes);
        return;
    case Kind::Atlas:
    case Kind::Font:
        return;  // built once every file of the batch is in
    }
}

void AssetManager::finishBatch(const std::shared_ptr<Batch>& batch) {
    size_t n = batch->builds.size();
    for (size_t i = 0; i < n; ++i) {
        auto& p = batch->builds[i];
        auto picture = m_textures.find(p.name);
        if (picture == m_textures.end()) {
            skip(p.source, "its picture \"" + p.name + "\" is not loaded");
        } else if (p.font) {
            m_fonts[p.name] = FontAsset{std::move(p.xml), picture->second, std::move(p.description)};
            m_textures.erase(picture);
        } else {
            m_atlases[p.name] = std::make_shared<TextureAtlas>(picture->second, std::move(p.atlas.regions));
            m_textures.erase(picture);
        }
        batch->report(0.9 + 0.1 * static_cast<double>(i + 1) / static_cast<double>(n));
    }
    std::erase(m_batches, batch);
    if (batch->onProgress) batch->onProgress(1.0);
}

std::shared_ptr<display::Texture> AssetManager::getTexture(const std::string& name) const {
    if (auto it = m_textures.find(name); it != m_textures.end()) return it->second;
    for (auto& [atlasName, atlas] : m_atlases)
        if (auto t = atlas->getTexture(name)) return t;
    return nullptr;
}

std::vector<std::string> AssetManager::getTextureNames(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto it = m_textures.lower_bound(prefix); it != m_textures.end() && it->first.starts_with(prefix); ++it)
        out.push_back(it->first);
    for (auto& [atlasName, atlas] : m_atlases) {
        auto names = atlas->getNames(prefix);
        out.insert(out.end(), names.begin(), names.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::shared_ptr<TextureAtlas> AssetManager::getTextureAtlas(const std::string& name) const {
    auto it = m_atlases.find(name);
    return it == m_atlases.end() ? nullptr : it->second;
}

std::shared_ptr<sound::Sound> AssetManager::getSound(const std::string& name) const {
    auto it = m_soundAssets.find(name);
    return it == m_soundAssets.end() ? nullptr : it->second;
}

std::shared_ptr<const json> AssetManager::getObject(const std::string& name) const {
    auto it = m_objects.find(name);
    return it == m_objects.end() ? nullptr : it->second;
}

std::optional<FontAsset> AssetManager::getFont(const std::string& name) const {
    auto it = m_fonts.find(name);
    if (it == m_fonts.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<const std::vector<uint8_t>> AssetManager::getByteArray(const std::string& name) const {
    auto it = m_bytes.find(name);
    return it == m_bytes.end() ? nullptr : it->second;
}

std::shared_ptr<sound::SoundChannel> AssetManager::playSound(const std::string& name, int64_t startMs, int loops,
                                                             double volume) {
    auto sound = getSound(name);
    if (!sound || !m_sounds) return nullptr;
    return m_sounds->play(sound, startMs, loops, volume);
}

void AssetManager::removeTexture(const std::string& name) {
    m_textures.erase(name);
}

void AssetManager::removeTextureAtlas(const std::string& name) {
    m_atlases.erase(name);
}

void AssetManager::removeSound(const std::string& name) { m_soundAssets.erase(name); }
void AssetManager::removeObject(const std::string& name) { m_objects.erase(name); }

namespace {

std::optional<display::Image> decodeFile(const std::string& path) {
    auto bytes = platform::fs::readFileBytes(path, nullptr);
    if (!bytes) return std::nullopt;
    auto img = platform::image::decode(bytes->data(), bytes->size());
    if (!img.ok()) return std::nullopt;
    return display::Image{img.width, img.height, std::move(img.rgba)};
}

}  // namespace

template <typename Fn>
void AssetManager::forEachFileTexture(Fn&& fn) const {
    auto visit = [&fn](const std::shared_ptr<display::Texture>& t, auto&& held) {
        if (!t) return;
        if (auto* f = dynamic_cast<FileTexture*>(t->source().get())) fn(*f, held);
    };
    for (auto& [name, t] : m_textures)
        visit(t, [&t = t] { return t.use_count() > 1 || t->source().use_count() > 1; });
    for (auto& [name, atlas] : m_atlases)
        visit(atlas->texture(),
              [&atlas = atlas] { return atlas.use_count() > 1 || atlas->texturesSharedOutside(); });
    for (auto& [name, font] : m_fonts)
        visit(font.page,
              [&font = font] { return font.page.use_count() > 1 || font.page->source().use_count() > 1; });
}

void AssetManager::uploadWhenDrawn(std::vector<std::string> paths) {
    m_whenDrawn = std::move(paths);
}

bool AssetManager::uploadsWhenDrawn(const std::string& source) const {
    if (extensionOf(source) != "png") return false;
    return std::any_of(m_whenDrawn.begin(), m_whenDrawn.end(),
                       [&](const std::string& p) { return !p.empty() && source.starts_with(p); });
}

void AssetManager::releaseUnused(int64_t nowMs) {
    m_lastSweep = nowMs;
    forEachFileTexture([nowMs](FileTexture& f, auto&& held) { f.seen(held(), nowMs); });
    // What this sweep, or anything since the last one, let go (a view gone with its pictures, a
    // renderer's layer) returns to the system now rather than when the next frame is drawn.
    m_textureFactory.freeReleased();
}

size_t AssetManager::residentTextureBytes() const {
    size_t total = 0;
    forEachFileTexture([&total](FileTexture& f, auto&&) {
        if (f.uploaded()) total += f.bytes();
    });
    return total;
}

void AssetManager::upload(FileTexture& texture) {
    auto image = decodeFile(texture.path());
    if (!image || image->width != texture.width() || image->height != texture.height()) {
        texture.fail();
        m_log("assets: " + texture.path() + " could not be read again; the picture stays blank");
        return;
    }
    texture.setUploaded(m_textureFactory.createReloadableTexture(std::move(*image)));
}

std::optional<display::Image> AssetManager::reloadPixels(const display::TextureSource* source) const {
    if (!source) return std::nullopt;
    std::string path;
    if (auto* f = dynamic_cast<const FileTexture*>(source)) path = f->path();
    forEachFileTexture([&](FileTexture& f, auto&&) {
        if (f.uploaded().get() == source) path = f.path();
    });
    if (path.empty()) return std::nullopt;  // unknown, or fetched from an address
    return decodeFile(path);
}

}  // namespace engine::assets
