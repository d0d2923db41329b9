#pragma once
// Path rules shared by the whole program. A path is plain text; its folder
// part runs up to and including the last separator, the file-name part is
// the rest. The separator set is a parameter so that the same rules serve
// POSIX paths ("/") and the DOS-style paths of puzzle pages ("\\" and ":").
#include <string>
#include <string_view>

namespace tx::paths {

// The separators of this platform's paths, and the one it writes. Windows
// takes "/" as well as "\\", and a drive colon ends a folder part too.
#ifdef _WIN32
inline constexpr std::string_view kNativeSeparators = "\\/:";
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr std::string_view kNativeSeparators = "/";
inline constexpr char kNativeSeparator = '/';
#endif
// The separators of DOS-style paths: backslash and drive colon.
inline constexpr std::string_view kDosSeparators = "\\:";

// Text up to and including the last separator; empty when there is none.
std::string folderPart(std::string_view path, std::string_view separators = kNativeSeparators);

// Text after the last separator (the whole path when there is none).
std::string fileNamePart(std::string_view path, std::string_view separators = kNativeSeparators);

// Replaces the text from the last "." after the last separator with
// `extension` (which carries its own dot), or appends it when there is none.
std::string changeExtension(std::string_view path, std::string_view extension,
                            std::string_view separators = kNativeSeparators);

// The extension without its dot (text after the last "." of the file-name part), or empty.
std::string extensionOf(std::string_view path, std::string_view separators = kNativeSeparators);

// A native path with "/" for every separator it has: on Windows each "\\"
// becomes "/", which Windows takes as well; on POSIX systems the path as it
// is (a backslash is an ordinary character there). Code that takes paths
// apart by "/" (the zip writer's stored names and wildcards) spells them
// this way first.
std::string forwardSlashes(std::string_view path);

// Letter-case folding of the letters A to Z only; other bytes pass unchanged.
char foldCaseAZ(char c);
std::string lowerAZ(std::string_view text);
std::string upperAZ(std::string_view text);
bool equalsIgnoringCaseAZ(std::string_view a, std::string_view b);

// Names as this platform's file system tells them apart: Windows takes
// "Readme.txt" and "README.TXT" for one file, Linux for two.
#ifdef _WIN32
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif
bool sameFileName(std::string_view a, std::string_view b);

}  // namespace tx::paths
