#pragma once
// A test file's JSON form, as `zi516-cli rcf dump` writes it and `rcf make` reads it. Texts
// are GBK in the image and UTF-8 in the JSON; integers are unsigned decimals. The JSON
// comes from the user's own file, so every problem becomes one clear message.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/testfiles/test_file_image.h"

namespace zi516::cli {

// The image `json` describes; nullopt with `error` set ("not valid JSON", or what is wrong
// with which field) when it describes none.
std::optional<TestFileImage> TestFileFromJson(std::span<const uint8_t> json, std::string& error);

// The JSON form of `image`, indented by two; nullopt with `badField` naming the first text
// that is not valid GBK.
std::optional<std::string> TestFileToJson(const TestFileImage& image, std::string& badField);

}  // namespace zi516::cli
