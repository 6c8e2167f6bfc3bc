// Build step: turns the configured preview stylesheet into the program's stored Base64 text.
//   velmora_embed_stylesheet <configured.xsl> <icon.ico> <final.xsl> <PreviewTemplateData.cpp>
// The icon's Base64 text replaces its marker; the final stylesheet is written beside the generated
// source for tests and for a look; the build fails when the stylesheet outgrows the writer's area.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Base64.h"
#include "PreviewTemplate.h"

namespace {

constexpr std::size_t kStylesheetLimit = kStylesheetArea;  // the writer decodes into this area
const std::string kIconMarker = "@VELMORA_ICON_BASE64@";

bool ReadFile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

bool WriteFile(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return !out.fail();
}

// Base64 text of bytes in one line.
std::string OneLineBase64(const std::string& bytes) {
    const int count = static_cast<int>(bytes.size());
    std::string text(static_cast<std::size_t>(Base64EncodedLength(count, 0)), '\0');
    const int written =
        Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), text.data(), count, 0);
    text.resize(static_cast<std::size_t>(written));
    return text;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "velmora_embed_stylesheet: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return Fail("usage: velmora_embed_stylesheet configured.xsl icon.ico final.xsl out.cpp");
    }
    std::string stylesheet;
    std::string icon;
    if (!ReadFile(argv[1], stylesheet) || stylesheet.empty()) {
        return Fail(std::string("cannot read ") + argv[1]);
    }
    if (!ReadFile(argv[2], icon) || icon.empty()) {
        return Fail(std::string("cannot read ") + argv[2]);
    }
    const std::size_t marker = stylesheet.find(kIconMarker);
    if (marker == std::string::npos ||
        stylesheet.find(kIconMarker, marker + 1) != std::string::npos) {
        return Fail("the stylesheet must hold the icon marker exactly once");
    }
    stylesheet.replace(marker, kIconMarker.size(), OneLineBase64(icon));
    if (stylesheet.compare(0, 3, "\xEF\xBB\xBF") == 0 ||
        stylesheet.find('\r') != std::string::npos) {
        return Fail("the stylesheet must be UTF-8 without a byte-order mark, with line feeds only");
    }
    if (stylesheet.size() > kStylesheetLimit) {
        return Fail("the stylesheet is " + std::to_string(stylesheet.size()) +
                    " bytes; the program can store at most " + std::to_string(kStylesheetLimit));
    }

    const std::string stored = OneLineBase64(stylesheet);
    std::string source =
        "// Generated from resources/preview.ewz.xsl at build time; do not edit.\n"
        "extern const char PreviewTemplateBase64[];\n"
        "extern const int PreviewTemplateBase64Length;\n"
        "const char PreviewTemplateBase64[] =\n";
    // One Base64 line, split over source lines only to keep the generated file readable.
    constexpr std::size_t kSourceLine = 100;
    for (std::size_t at = 0; at < stored.size(); at += kSourceLine) {
        source += "    \"" + stored.substr(at, kSourceLine) + "\"\n";
    }
    source +=
        "    ;\nconst int PreviewTemplateBase64Length = " + std::to_string(stored.size()) + ";\n";
    if (!WriteFile(argv[3], stylesheet) || !WriteFile(argv[4], source)) {
        return Fail("cannot write the generated files");
    }
    return 0;
}
