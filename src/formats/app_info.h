#pragma once
// Fixed facts of the application: its title (the caption of its windows
// and message boxes), its home page and the notice on its main window.
namespace tx::formats {

inline constexpr const char* kApplicationTitle = "Tessellix";
inline constexpr const char* kHomePage = "https://www.tessellix.org/";
inline constexpr const char* kMakerNotice = "Tessellix, free software by its developers";

}  // namespace tx::formats
