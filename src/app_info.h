#pragma once
// Fixed facts of the application.
namespace tx::app {

inline constexpr const char* kApplicationTitle = "Tessellix";
inline constexpr const char* kHomePage = "https://www.tessellix.org/";
inline constexpr const char* kMakerNotice = "Tessellix, free software by its developers";

}  // namespace tx::app
