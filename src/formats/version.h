#pragma once
// The version of Tessellix: one number for the maker and for the players
// and stub it ships with, since they are built and packed together. The
// build takes the project's version from this line, and a player compares
// it with the maker it laid out before ("Make your own puzzle"). Raise it
// with every release.
namespace tx::formats {

inline constexpr const char* kVersion = "0.1";

}  // namespace tx::formats
