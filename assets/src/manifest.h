// The asset manifest the engine's resources read: every sprite, picture, sequence, clip, font,
// font material and gradient preset by the name the game asks for.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace assets {

constexpr const char* MANIFEST_FILE = "manifest.json";

// Reads <dir>/manifest.json; nullopt when it is missing or not JSON.
std::optional<nlohmann::json> ReadManifest(const std::string& dir);
bool WriteManifest(const std::string& dir, const nlohmann::json& manifest);

}  // namespace assets
