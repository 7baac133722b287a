// The asset store. Files, folders (recursively, hidden entries skipped) and web addresses are enqueued;
// loadQueue() loads what was enqueued since its last call, up to three files at a time: reading and
// decoding run on worker threads, GPU uploads on the main thread through the TextureFactory, and
// results are registered in enqueue order, so of two assets with the same name and kind the one
// enqueued later wins. Assets are then fetched by name: the file name without folder and extension
// ("%20" read as a blank). Missing files are skipped quietly; unreadable ones with one line to the log.
//
// The store owns every loaded asset; callers share textures, sounds and objects through shared_ptr, so
// removing an asset only makes the store forget it.
//
// Pictures from files stay registered for the whole run, but their GPU copy (under a software
// rasteriser: process memory) is kept only while something holds them: a view, a sub-texture handed
// out, the atlas or font itself. releaseUnused(), called once a frame, lets go of the upload of a
// picture that nothing has held for kReleaseAfterMs; the texture object stays valid, and the picture
// is decoded from its file and uploaded again when it is next drawn. Pictures fetched from addresses
// cannot be read again and stay uploaded. Seldom-shown pictures (uploadWhenDrawn) are uploaded only when
// first drawn, and let go also when held but not drawn for kUndrawnReleaseMs. The store must outlive its
// pending loads' callbacks (it cancels them when destroyed) and must be used from the main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/TextureAtlas.h"
#include "engine/core/RunLoop.h"
#include "engine/core/WorkerPool.h"
#include "engine/display/Texture.h"
#include "engine/sound/SoundSystem.h"
#include "engine/text/BitmapFont.h"

namespace engine::assets {

// A bitmap font as the text system builds it: the BMFont XML and its page texture, and the XML as
// read on the loading worker (never null: a font whose XML cannot be read is not loaded).
struct FontAsset {
    std::string xml;
    std::shared_ptr<display::Texture> page;
    std::shared_ptr<const text::FontDescription> description;
};

// Gets the bytes behind a web address. Called on the main thread; done must be called on the main
// thread too (an HTTP client posts its answers back), with the bytes or nothing and an error.
class Fetcher {
public:
    virtual ~Fetcher() = default;
    using Done = std::function<void(std::optional<std::vector<uint8_t>> bytes, const std::string& error)>;
    virtual void fetch(const std::string& url, Done done) = 0;
};

// The fetcher without a network: every address fails.
class NoNetworkFetcher final : public Fetcher {
public:
    void fetch(const std::string& url, Done done) override { done(std::nullopt, "no HTTP client"); }
};

class AssetManager {
public:
    using Log = std::function<void(const std::string& line)>;
    using Progress = std::function<void(double ratio)>;

    // sounds may be null: sound files then stay raw bytes. The loop, the factory and the sound system
    // must outlive the store (workers decode sounds through it). The log gets one line per skipped
    // file (default: standard error).
    AssetManager(core::RunLoop& loop, display::TextureFactory& textures, sound::SoundSystem* sounds,
                 std::unique_ptr<Fetcher> fetcher = std::make_unique<NoNetworkFetcher>(), Log log = {});
    ~AssetManager();
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    void setFetcher(std::unique_ptr<Fetcher> fetcher);

    // A file, a folder or an http(s) address; what does not exist is skipped. Nothing is loaded yet.
    void enqueue(const std::string& item);
    void enqueue(const std::vector<std::string>& items);
    // Files waiting for the next loadQueue().
    size_t queueLength() const { return m_queue.size(); }

    // Reads and decodes these files (folders expanded as enqueue() does; web addresses are left out)
    // ahead of a load, all handed to the workers at once (a load's own files wait behind them), and
    // keeps the results: a later load of the same path then only registers and uploads them. Nothing
    // is registered before that load. Meant for the files a start-up will surely load while it does
    // other things first (opening a window).
    void prefetch(const std::vector<std::string>& items);
    // Drops what was prefetched and not loaded since (decodings under way end unused).
    void forgetPrefetched();
    size_t prefetchedCount() const { return m_prefetched.size(); }

    // Loads the queue: onProgress gets rising values, files up to 0.9, then the building of atlases and
    // fonts, and exactly 1 once at the end. An empty queue reports 1 at once.
    void loadQueue(Progress onProgress);
    bool loading() const { return !m_batches.empty(); }

    // The plain texture of that name, else the first sub-texture of that name in an atlas (atlases in
    // name order), else null.
    std::shared_ptr<display::Texture> getTexture(const std::string& name) const;
    // Sorted names of plain textures and atlas sub-textures that begin with prefix.
    std::vector<std::string> getTextureNames(const std::string& prefix = {}) const;
    std::shared_ptr<TextureAtlas> getTextureAtlas(const std::string& name) const;
    std::shared_ptr<sound::Sound> getSound(const std::string& name) const;
    std::shared_ptr<const nlohmann::json> getObject(const std::string& name) const;
    std::optional<FontAsset> getFont(const std::string& name) const;
    std::shared_ptr<const std::vector<uint8_t>> getByteArray(const std::string& name) const;

    // Plays the named sound from startMs, repeating loops more times, at volume 0..1; null without it.
    std::shared_ptr<sound::SoundChannel> playSound(const std::string& name, int64_t startMs = 0, int loops = 0,
                                                   double volume = 1.0);

    void removeTexture(const std::string& name);
    void removeTextureAtlas(const std::string& name);
    void removeSound(const std::string& name);
    void removeObject(const std::string& name);

    // Pictures (PNG) whose path begins with one of these (files or folders) are only measured when a
    // load registers them and are decoded and uploaded when first drawn: for pictures that most runs
    // show late or never (the chat's pictures, the other chats' looks). Set before they are loaded.
    void uploadWhenDrawn(std::vector<std::string> paths);

    // Lets go of the GPU copy of every picture from a file that nothing but the store has held for
    // kReleaseAfterMs (see the file comment). Cheap enough to call every frame.
    void releaseUnused(int64_t nowMs);
    static constexpr int64_t kReleaseAfterMs = 3'000;
    // A picture uploaded when drawn (uploadWhenDrawn) is also let go when it has not been drawn for
    // this long, though a view holds it; it is read again when next drawn. One that a frame redrawing
    // only a changed area skipped counts as drawn: it is still on screen.
    static constexpr int64_t kUndrawnReleaseMs = 10'000;
    // Bytes of the pictures from files that are uploaded now (four per pixel).
    size_t residentTextureBytes() const;

    // Decodes again the file a root texture came from, for restoring it after the graphics context was
    // lost. Nothing for a texture the store does not know or whose file is gone.
    std::optional<display::Image> reloadPixels(const display::TextureSource* source) const;

    // The asset name of a path or address: file name without folder and extension, "%20" as a blank.
    static std::string assetName(const std::string& pathOrUrl);

    struct Decoded;  // the worker's result for one file
    class FileTexture;  // a picture from a file, uploaded while held

private:
    struct Item {
        std::string source;  // path or address
        bool remote = false;
    };
    struct Batch;
    struct Job {
        std::shared_ptr<Batch> batch;
        size_t index;
    };

    struct Prefetch {
        bool started = false;
        bool done = false;
        std::unique_ptr<Decoded> result;
        std::optional<Job> claimant;  // a load waiting for this decoding
    };

    void startJobs();
    void startJob(Job job);
    void startPrefetch(const std::string& source, const std::shared_ptr<Prefetch>& entry);
    bool takePrefetched(const Job& job);
    void jobDone(const std::shared_ptr<Batch>& batch, size_t index, std::unique_ptr<Decoded> result);
    void commitReady(const std::shared_ptr<Batch>& batch);
    void commit(Decoded& d);
    void finishBatch(const std::shared_ptr<Batch>& batch);
    void skip(const std::string& source, const std::string& why);
    void enqueueFolder(const std::string& folder);
    void upload(FileTexture& texture);
    bool uploadsWhenDrawn(const std::string& source) const;
    template <typename Fn>
    void forEachFileTexture(Fn&& fn) const;

    core::RunLoop& m_loop;
    display::TextureFactory& m_textureFactory;
    sound::SoundSystem* m_sounds;
    std::unique_ptr<Fetcher> m_fetcher;
    Log m_log;
    std::set<std::string> m_reportedMissing;  // listed files found missing, each reported once
    std::unique_ptr<core::WorkerPool> m_workers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::vector<Item> m_queue;
    std::vector<std::shared_ptr<Batch>> m_batches;
    std::deque<Job> m_waiting;
    std::map<std::string, std::shared_ptr<Prefetch>> m_prefetched;
    std::vector<std::string> m_whenDrawn;
    int64_t m_lastSweep = -1;  // the time releaseUnused() was last called with; -1 before
    int m_inFlight = 0;
    bool m_startingFetch = false;  // inside Fetcher::fetch(): completions are posted, not run

    std::map<std::string, std::shared_ptr<display::Texture>> m_textures;
    std::map<std::string, std::shared_ptr<TextureAtlas>> m_atlases;
    std::map<std::string, std::shared_ptr<sound::Sound>> m_soundAssets;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> m_objects;
    std::map<std::string, FontAsset> m_fonts;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> m_bytes;

public:
    static constexpr int kMaxParallelFiles = 3;
};

}  // namespace engine::assets
