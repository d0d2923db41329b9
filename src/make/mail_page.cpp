#include "make/mail_page.h"

#include <array>
#include <optional>
#include <vector>

#include "package/carried_names.h"
#include "package/web_address.h"
#include "picture/picture.h"
#include "picture/scaled_copy.h"
#include "platform/paths.h"

namespace tx::make {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kMailPageAdvice =
    "This puzzle plays in a web browser. On a phone, save the attachment and open it in the browser.";

struct MediaType {
  const char* extension;
  const char* type;
};

// The types browsers know these files by; any other file travels as bytes
// that the browser may still recognise by their contents.
constexpr std::array<MediaType, 13> kMediaTypes{{
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"}, {"gif", "image/gif"},
    {"png", "image/png"},  {"bmp", "image/bmp"},   {"ico", "image/x-icon"}, {"wav", "audio/wav"},
    {"mid", "audio/midi"}, {"midi", "audio/midi"}, {"rmi", "audio/midi"},  {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
}};

std::string mediaTypeOf(const std::string& name) {
  const std::string extension = paths::lowerAZ(paths::extensionOf(name));
  for (const auto& known : kMediaTypes)
    if (extension == known.extension) return known.type;
  return "application/octet-stream";
}

// Text between tags: the title.
std::string escapeText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// An inline script ends at the first "</script" whatever the script means by
// it; "<\/" reads the same to the script.
std::string inlineScript(std::string_view script) {
  std::string out;
  out.reserve(script.size() + 16);
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<' && i + 1 < script.size() && script[i + 1] == '/') {
      out += "<\\/";
      ++i;
    } else {
      out += script[i];
    }
  }
  return out;
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::optional<std::string> readAll(platform::Files& files, const std::string& path) {
  try {
    return asText(platform::readWholeFile(files, path));
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

// base64 of the bytes, in characters; the page's size is known before any
// bytes are read or encoded.
std::uint64_t base64Size(std::uint64_t bytes) { return (bytes + 2) / 3 * 4; }

// The files besides the picture that the page carries, named as the params
// name them. A file that cannot be read is left out, and so is its param:
// the page plays without it, as the web page does without a missing file.
struct Extras {
  std::vector<CarriedFile> files;
  std::uint64_t encodedSize = 0;
};

Extras carryExtras(platform::Files& files, const MailPageRequest& request, PageSettings& settings) {
  Extras extras;
  const PageSettings& typed = request.page;
  const package::CarriedNames names =
      package::carriedNames(request.picture, typed.opening, typed.completion, typed.sound);
  const auto carry = [&](const std::string& path, const std::string& name, std::string& value) {
    value.clear();
    if (path.empty() || name.empty()) return;
    // One file chosen twice, or the picture itself, travels once: a name
    // belongs to one file only.
    if (name == names.picture) {
      value = name;
      return;
    }
    for (const auto& carried : extras.files) {
      if (carried.name == name) {
        value = name;
        return;
      }
    }
    auto bytes = !files.fileExists(path) ? std::nullopt : readAll(files, path);
    if (!bytes) return;
    extras.encodedSize += base64Size(bytes->size());
    extras.files.push_back({name, mediaTypeOf(name), std::move(*bytes)});
    value = name;
  };
  carry(typed.opening, names.opening, settings.opening);
  if (!package::isWebAddress(typed.completion)) carry(typed.completion, names.completion, settings.completion);
  carry(typed.sound, names.sound, settings.sound);
  if (settings.sound.empty()) settings.repeatSound = false;
  return extras;
}

// Writes the page in a private folder beside `path` and renames it over
// `path`, so that the page there is the old one or the whole new one; a
// crash leaves only the private folder, never a part of a page.
bool writeBeside(platform::Files& files, const std::string& path, const std::string& text) {
  try {
    const platform::PrivateFolder scratch(files, paths::folderPart(path), ".tx-mailpage-");
    const std::string written = scratch.path() + paths::fileNamePart(path);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return platform::writeWholeFile(files, written, bytes) && files.renameFile(written, path);
  } catch (const platform::FileError&) {
    return false;  // no private folder beside the page: its folder is missing or not writable
  }
}

}  // namespace

std::string dataAddress(std::string_view type, std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "data:" + std::string(type) + ";base64,";
  out.reserve(out.size() + base64Size(bytes.size()));
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (const int shift : {18, 12, 6, 0}) out += kDigits[(group >> shift) & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string mailPageName(const std::string& output) {
  return paths::changeExtension(paths::fileNamePart(output), ".puzzle.html");
}

std::string mailPageText(const PageSettings& s, std::string_view puzzleScript, std::span<const CarriedFile> files) {
  std::string page;
  const auto line = [&page](std::string_view text) {
    page += text;
    page += kLineEnd;
  };
  line("<!DOCTYPE html>");
  line("<html>");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  line("<title>" + escapeText(s.title) + "</title>");
  line("</head>");
  line("<body>");
  line("<div style=\"text-align:center\">");
  line("<applet code=\"puzzle.class\" width=\"" + std::to_string(s.width) + "\" height=\"" +
       std::to_string(s.height) + "\">");
  for (const std::string& text : appletParamLines(s)) line(text);
  // The picture, carried once, is the picture of the view shown where no
  // script runs; the other files travel as hidden links.
  if (!files.empty()) {
    const CarriedFile& picture = files.front();
    // Not in a noscript element, as the web page's view is: it carries the
    // picture for the player, and a mail app that strips the script from a
    // browser that runs scripts would show nothing. Lazy: hidden by the
    // player before a layout, it is never decoded.
    const std::string attributes = "loading=\"lazy\" data-tessellix-file=\"" + escapeParamValue(picture.name) +
                                   "\" src=\"" + dataAddress(picture.type, picture.bytes) + "\"";
    for (const std::string& text : noScriptViewLines(s, attributes, kMailPageAdvice)) line(text);
  }
  line("</applet>");
  line("</div>");
  for (const auto& file : files.empty() ? files : files.subspan(1)) {
    page += "<a hidden data-tessellix-file=\"" + escapeParamValue(file.name) + "\" href=\"";
    page += dataAddress(file.type, file.bytes);
    line("\"></a>");
  }
  line("<script>");
  line(inlineScript(puzzleScript));
  line("</script>");
  line("</body>");
  line("</html>");
  return page;
}

MailPageOutcome writeMailPage(platform::Files& files, const MailPageRequest& request) {
  MailPageOutcome outcome;
  const auto kind = picture::pictureKindForPath(request.picture);
  if (kind == picture::PictureKind::Metafile || kind == picture::PictureKind::EnhancedMetafile) {
    outcome.status = MailPageOutcome::Status::Metafile;
    return outcome;
  }
  const auto script = readAll(files, request.programFolder + "puzzle.js");
  if (!script) {
    outcome.problem = "File: " + request.programFolder + "puzzle.js could not be read.";
    return outcome;
  }

  PageSettings settings = request.page;
  settings.pictureName = paths::fileNamePart(request.picture);
  Extras extras = carryExtras(files, request, settings);

  const auto pictureSize = files.fileSize(request.picture);
  if (!pictureSize) {
    outcome.status = MailPageOutcome::Status::PictureUnreadable;
    outcome.problem = "File: " + request.picture + " could not be read.";
    return outcome;
  }
  CarriedFile picture{settings.pictureName, mediaTypeOf(settings.pictureName), {}};
  // The title stands in the page four times (the head, its param and the
  // view's heading and picture), each character at most six as escaped.
  const std::uint64_t fixedSize = script->size() + extras.encodedSize + 4096 + 24 * settings.title.size();
  if (fixedSize + base64Size(*pictureSize) > kMailPageLimit) {
    std::string why;
    auto copy = picture::scaledJpegCopy(files, request.picture, kMailPictureSide, why);
    if (!copy) {
      outcome.status = MailPageOutcome::Status::PictureUnreadable;
      outcome.problem = "File: " + request.picture + " could not be made small enough to mail: " + why;
      return outcome;
    }
    // The copy is a JPEG whatever the picture was; its params keep the
    // picture's name, and its size is the copy's.
    picture.type = "image/jpeg";
    picture.bytes = std::move(copy->bytes);
    settings.width = copy->width;
    settings.height = copy->height;
    outcome.scaled = true;
  } else if (auto bytes = readAll(files, request.picture)) {
    picture.bytes = std::move(*bytes);
  } else {
    outcome.status = MailPageOutcome::Status::PictureUnreadable;
    outcome.problem = "File: " + request.picture + " could not be read.";
    return outcome;
  }

  std::vector<CarriedFile> carried{std::move(picture)};
  for (auto& file : extras.files) carried.push_back(std::move(file));
  const std::string page = mailPageText(settings, *script, carried);
  if (!writeBeside(files, request.path, page)) {
    outcome.problem = "File: " + request.path + " could not be written.";
    return outcome;
  }
  outcome.status = MailPageOutcome::Status::Written;
  outcome.size = page.size();
  return outcome;
}

}  // namespace tx::make
