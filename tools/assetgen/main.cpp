// velna_assetgen: the build's tool for the assets that need more than a rasteriser or a sound tool.
//   font   --ttf FILE --size PX --charset FILE --name NAME --out DIR [--missing skip]
//   atlas  --name NAME --out DIR [--format xml|json] [--names MAP.json] [--max PX] PICTURE.png...
//   png    IN.png OUT.png              re-encode (drops every ancillary chunk: same pixels, same bytes)
//   jpeg   IN.png OUT.jpg [QUALITY]
// Every command exits non-zero with one line on standard error when it fails.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AtlasPacker.h"
#include "FontBaker.h"
#include "platform/image/ImageCodec.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Command-line entry for baking fonts, packing atlases and re-encoding pictures. main takes the
// command from the first argument, parse splits the rest into options and positional arguments,
// and the chosen command function returns the exit code. Expected errors go through fail, which
// prints the line and supplies the 1 to return; exceptions, such as those of std::stoi on a
// malformed number, are caught in main and end the same way.
int fail(const std::string& what) {
    std::cerr << "velna_assetgen: " << what << '\n';
    return 1;
}

struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;
};

// Every option takes a value: "--name ui a.png" gives name = ui and one positional argument. There
// are no bare flags, so an option followed by a picture would swallow the picture's path.
Args parse(int argc, char** argv, int from) {
    Args a;
    for (int i = from; i < argc; ++i) {
        std::string s = argv[i];
        // An option at the very end has no value to take and falls through to the positional
        // arguments. When an option is repeated, the last value wins.
        if (s.starts_with("--") && i + 1 < argc) a.options[s.substr(2)] = argv[++i];
        else a.positional.push_back(s);
    }
    return a;
}

// The fallback applies only when the option is absent; one given as an empty string is returned
// empty.
std::string option(const Args& a, const std::string& key, const std::string& fallback = {}) {
    auto it = a.options.find(key);
    return it == a.options.end() ? fallback : it->second;
}

// A file that cannot be opened yields no bytes, so opening and decoding failures share one result,
// the decoder's ok().
bool readPicture(const std::string& path, platform::image::DecodedImage& img) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    img = platform::image::decode(bytes.data(), bytes.size());
    return img.ok();
}

int fontCommand(const Args& a) {
    // Filled by position, so this list must follow the field order of FontJob.
    assetgen::FontJob job{option(a, "ttf"), option(a, "charset"), std::stoi(option(a, "size", "64")),
                          option(a, "name"), option(a, "out")};
    if (job.ttf.empty() || job.charsetFile.empty() || job.name.empty() || job.outDir.empty())
        return fail("font needs --ttf, --charset, --name and --out");
    // Must come before bakeFont, which writes into the directory without creating it.
    fs::create_directories(job.outDir);
    std::vector<uint32_t> missing;
    std::string error;
    if (!assetgen::bakeFont(job, missing, &error)) return fail(job.name + ": " + error);
    // A fallback face is given ranges of characters: those it lacks are simply not in it.
    if (!missing.empty() && option(a, "missing", "list") != "skip") {
        std::cerr << "velna_assetgen: " << job.name << " has no glyph for";
        // Code points are printed in hexadecimal, so 0x20AC appears as U+20AC. std::dec puts the
        // stream back for later numbers.
        for (uint32_t cp : missing) std::cerr << " U+" << std::hex << std::uppercase << cp << std::dec;
        std::cerr << '\n';
    }
    // Missing characters are a warning, so the exit code stays 0 even when they were listed.
    return 0;
}

int atlasCommand(const Args& a) {
    std::string name = option(a, "name"), out = option(a, "out"), format = option(a, "format", "xml");
    if (name.empty() || out.empty()) return fail("atlas needs --name and --out");
    // Maps a picture's file stem to the name it gets in the atlas; a stem that is not listed keeps
    // its own name.
    std::map<std::string, std::string> rename;
    if (auto namesFile = option(a, "names"); !namesFile.empty()) {
        std::ifstream in(namesFile);
        try {
            const json names = json::parse(in);
            // A value that is not a string throws here and is caught below, so the message can
            // name the file.
            for (auto& [k, v] : names.items()) rename[k] = v.get<std::string>();
        } catch (const std::exception& e) {
            return fail(namesFile + ": " + e.what());
        }
    }
    std::vector<assetgen::PackItem> items;
    for (auto& file : a.positional) {
        platform::image::DecodedImage img;
        if (!readPicture(file, img)) return fail(file + ": not a readable picture");
        std::string stem = fs::path(file).stem().string();
        auto it = rename.find(stem);
        // The pixels are moved, not copied; x and y stay 0 until pack sets them.
        items.push_back({it == rename.end() ? stem : it->second, img.width, img.height, std::move(img.rgba)});
    }
    assetgen::PackedPage page;
    std::string error;
    // One pixel of padding with the default extrusion: each picture's edge is repeated around it,
    // so filtering at the border does not pick up a neighbour.
    if (!assetgen::pack(items, 1, std::stoi(option(a, "max", "2048")), page, &error)) return fail(name + ": " + error);
    fs::create_directories(out);
    if (!platform::image::writePng(out + "/" + name + ".png", page.width, page.height, page.rgba, &error))
        return fail(name + ": " + error);
    // Gives the description an order that does not depend on the order of the arguments. The items
    // carry their positions with them, so sorting after packing is harmless.
    std::sort(items.begin(), items.end(), [](auto& x, auto& y) { return x.name < y.name; });
    std::ofstream desc(out + "/" + name + (format == "json" ? ".json" : ".xml"), std::ios::binary);
    if (format == "json") {
        json j = {{"name", name}, {"imagePath", name + ".png"}, {"width", page.width}, {"height", page.height}};
        // Made an array explicitly, so that an atlas without pictures is written as [] and not as
        // null.
        json subs = json::array();
        for (auto& it : items)
            subs.push_back({{"name", it.name}, {"x", it.x}, {"y", it.y}, {"width", it.width}, {"height", it.height}});
        j["SubTexture"] = subs;
        desc << j.dump(1) << '\n';
    } else {
        desc << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas imagePath=\"" << name << ".png\">\n";
        for (auto& it : items)
            desc << "  <SubTexture name=\"" << it.name << "\" x=\"" << it.x << "\" y=\"" << it.y << "\" width=\""
                 << it.width << "\" height=\"" << it.height << "\"/>\n";
        desc << "</TextureAtlas>\n";
    }
    return desc ? 0 : fail(name + ": cannot write the description");
}

int pngCommand(const Args& a, bool jpeg) {
    if (a.positional.size() < 2) return fail("png and jpeg need IN and OUT");
    platform::image::DecodedImage img;
    if (!readPicture(a.positional[0], img)) return fail(a.positional[0] + ": not a readable picture");
    std::string error;
    // The optional third argument is the JPEG quality, 88 when absent; the PNG branch ignores it.
    bool ok = jpeg ? platform::image::writeJpeg(a.positional[1], img.width, img.height, img.rgba,
                                                a.positional.size() > 2 ? std::stoi(a.positional[2]) : 88, &error)
                   : platform::image::writePng(a.positional[1], img.width, img.height, img.rgba, &error);
    return ok ? 0 : fail(a.positional[1] + ": " + error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return fail("usage: velna_assetgen font|atlas|png|jpeg ...");
    std::string cmd = argv[1];
    Args args = parse(argc, argv, 2);
    try {
        if (cmd == "font") return fontCommand(args);
        if (cmd == "atlas") return atlasCommand(args);
        if (cmd == "png") return pngCommand(args, false);
        if (cmd == "jpeg") return pngCommand(args, true);
    } catch (const std::exception& e) {
        return fail(cmd + ": " + e.what());
    }
    // Reached only when no command matched, since each branch above returns.
    return fail("unknown command " + cmd);
}
