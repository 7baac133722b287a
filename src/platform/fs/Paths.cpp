/*
 * Finds the program's folders and reads, copies and writes files. Both writing functions fill a
 * temporary file beside the target, flush it, and only then give it the final name, so a failure
 * midway leaves the target as it was. They differ in the last step: copyNewFile refuses an
 * existing target, while writeFileAtomic replaces it. Failures that these functions detect come
 * back as a FileResult or an empty optional.
 */
#include "platform/fs/Paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace platform::fs {

stdfs::path executableDir() {
    std::error_code ec;
    auto exe = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec) return stdfs::current_path();
    return exe.parent_path();
}

// An explicit folder or a non-empty VELNA_APP_DIR is taken unchecked; the folders beside the
// executable count only if they contain assets.
stdfs::path findAppDir(const std::optional<stdfs::path>& explicitDir) {
    if (explicitDir) return *explicitDir;
    if (const char* env = std::getenv("VELNA_APP_DIR"); env && *env) return env;
    auto bin = executableDir();
    for (auto candidate : {bin / ".." / "share" / "velna", bin / ".." / "app"}) {
        std::error_code ec;
        if (stdfs::is_directory(candidate / "assets", ec)) return stdfs::weakly_canonical(candidate);
    }
    // Neither candidate matched: the build tree's path is returned anyway, so the caller may get a
    // folder that does not exist.
    return stdfs::weakly_canonical(bin / ".." / "app");
}

stdfs::path defaultStorageDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return stdfs::path(xdg) / "velna";
    const char* home = std::getenv("HOME");
    return stdfs::path(home && *home ? home : ".") / ".local" / "share" / "velna";
}

namespace {
// The name stays in the target's folder, because link and rename work only within one file system.
// The process id and a random number keep concurrent writers apart.
std::string tempName(const stdfs::path& target) {
    std::random_device rd;
    return target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
}
std::string errnoText() { return std::strerror(errno); }
}  // namespace

FileResult ensureWritableDir(const stdfs::path& dir) {
    std::error_code ec;
    stdfs::create_directories(dir, ec);
    if (ec) return {false, "cannot create folder " + dir.string() + ": " + ec.message()};
    // The process id keeps two instances from removing each other's probe.
    auto probe = dir / (".write-test-" + std::to_string(::getpid()));
    FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return {false, "folder " + dir.string() + " is not writable: " + errnoText()};
    std::fclose(f);
    stdfs::remove(probe, ec);
    return {true, {}};
}

FileResult copyNewFile(const stdfs::path& src, const stdfs::path& dst) {
    std::error_code ec;
    // An early refusal that saves copying; the link call below is what decides if dst appears
    // later.
    if (stdfs::exists(dst, ec)) return {false, dst.string() + " exists already"};
    std::ifstream in(src, std::ios::binary);
    if (!in) return {false, "cannot read " + src.string() + ": " + errnoText()};
    stdfs::create_directories(dst.parent_path(), ec);
    auto tmp = tempName(dst);
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) return {false, "cannot write " + tmp + ": " + errnoText()};
    char buf[1 << 16];
    bool ok = true;
    std::string err;
    while (in) {
        in.read(buf, sizeof buf);
        auto n = in.gcount();
        if (n > 0 && std::fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            err = errnoText();
            break;
        }
    }
    // The loop also ends on a read error, which would otherwise pass for the end of the file and
    // leave a truncated copy.
    if (ok && in.bad()) ok = false, err = "read error";
    // Buffered data can fail to reach the disk only now, for example when it is full. An earlier
    // error text is kept, as it names the first cause.
    if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0) {
        if (ok) err = errnoText();
        ok = false;
    }
    if (std::fclose(out) != 0 && ok) ok = false, err = errnoText();
    if (!ok) {
        stdfs::remove(tmp, ec);
        return {false, "copying " + src.string() + " to " + dst.string() + " failed: " + err};
    }
    // link() instead of rename(): it refuses to replace a file that appeared meanwhile.
    if (::link(tmp.c_str(), dst.c_str()) != 0) {
        err = errnoText();
        stdfs::remove(tmp, ec);
        return {false, "cannot put " + dst.string() + " in place: " + err};
    }
    // After link the file has two names; removing the temporary one leaves the data under dst.
    stdfs::remove(tmp, ec);
    return {true, {}};
}

FileResult writeFileAtomic(const stdfs::path& path, const std::string& data) {
    std::error_code ec;
    stdfs::create_directories(path.parent_path(), ec);
    auto tmp = tempName(path);
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) return {false, "cannot write " + tmp + ": " + errnoText()};
    bool ok = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    // fsync comes before the rename, so that path is not switched to data still waiting to be
    // written.
    ok = ok && std::fflush(out) == 0 && ::fsync(fileno(out)) == 0;
    // errno is read before fclose, which may change it.
    std::string err = ok ? "" : errnoText();
    if (std::fclose(out) != 0 && ok) ok = false, err = errnoText();
    if (!ok) {
        stdfs::remove(tmp, ec);
        return {false, "writing " + path.string() + " failed: " + err};
    }
    // Replaces an existing file in one step: readers see either the old content or the new.
    stdfs::rename(tmp, path, ec);
    if (ec) {
        stdfs::remove(tmp, ec);
        return {false, "cannot put " + path.string() + " in place: " + ec.message()};
    }
    return {true, {}};
}

std::optional<std::string> readFile(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file is no error: it leaves in without the bad bit and gives an empty string.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<uint8_t>> readFileBytes(const stdfs::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot be opened";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    // tellg gives -1 when the stream cannot seek, which leads to the branch that reads without a
    // known size.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        bytes.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // A file that shrank after it was measured gives fewer bytes; the buffer is cut to what
        // arrived.
        bytes.resize(static_cast<size_t>(in.gcount()));
        // A file that grew since it was measured is read on to its end.
        if (in) {
            in.clear();
            bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    } else {
        // Covers empty files and those whose size is reported as 0 although they have content, as
        // under /proc. The flags of a failed seek are cleared first, or nothing could be read.
        in.clear();
        in.seekg(0, std::ios::beg);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (in.bad()) {
        if (error) *error = "read error";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace platform::fs
