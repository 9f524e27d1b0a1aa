/*
 * Converts between a test file image and its JSON text. TestFileFromJson parses without
 * exceptions. ImageBuilder then walks the document, top-level fields first and then each item, and
 * stops at the first problem, keeping its message in error_ for the caller. TestFileToJson writes
 * fields in a fixed order, since ordered_json keeps insertion order, converting GBK texts to UTF-8
 * and noting the first that fails.
 */
#include "cli/lib/rcf_json.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/gbk.h"

namespace zi516::cli {
namespace {

using Json = nlohmann::ordered_json;

// Reads the JSON description of a test file; every problem becomes one clear message.
class ImageBuilder {
 public:
  std::optional<TestFileImage> Build(const Json& doc) {
    if (!doc.is_object()) return Error("the document must be a JSON object");
    // Unknown keys are rejected before any value is read, so a misspelt field is named in the
    // error.
    if (!OnlyKeys(doc, {"Text10", "Byte12", "Long13", "Word14", "ItemCount", "Items"}, ""))
      return std::nullopt;
    TestFileImage image;
    // Absent fields take the values a file without their records gives.
    uint64_t v = 0;
    if (!Text(doc, "Text10", "Text10", image.Text10Field())) return std::nullopt;
    // Byte12 falls back to 1 when absent; the other numbers fall back to 0.
    if (!Unsigned(doc, "Byte12", "Byte12", 0xFF, 1, v)) return std::nullopt;
    image.SetByte12(static_cast<uint8_t>(v));
    if (!Unsigned(doc, "Long13", "Long13", 0xFFFFFFFF, 0, v)) return std::nullopt;
    image.SetLong13(static_cast<uint32_t>(v));
    if (!Unsigned(doc, "Word14", "Word14", 0xFFFF, 0, v)) return std::nullopt;
    image.SetWord14(static_cast<uint16_t>(v));

    const Json empty = Json::array();
    // A missing Items reads as an empty array; `empty` lives as long as the reference, to the end
    // of Build.
    const Json& items = doc.contains("Items") ? doc["Items"] : empty;
    if (!items.is_array()) return Error("Items must be an array");
    // The length is checked before ItemCount, so an oversized array is reported as such and not as
    // a count out of range.
    if (items.size() > kTestFileMaxItems)
      return Error("Items holds " + std::to_string(items.size()) + " items; a test file holds at most 399");
    // ItemCount defaults to the array's length, so it may be omitted; when given, it must match.
    if (!Unsigned(doc, "ItemCount", "ItemCount", kTestFileMaxItems, items.size(), v)) return std::nullopt;
    if (v != items.size())
      return Error("ItemCount is " + std::to_string(v) + " but Items holds " + std::to_string(items.size()) +
                   " items");
    image.SetItemCount(static_cast<uint16_t>(v));

    for (size_t i = 0; i < items.size(); ++i) {
      const Json& item = items[i];
      const std::string at = "Items[" + std::to_string(i) + "].";
      // Drops the trailing dot: "Items[2]." becomes "Items[2]".
      if (!item.is_object()) return Error(at.substr(0, at.size() - 1) + " must be a JSON object");
      if (!OnlyKeys(item, {"Byte0", "Byte1", "Byte2", "Long3", "Long4", "Text5"}, at)) return std::nullopt;
      if (!Unsigned(item, "Byte0", at + "Byte0", 0xFF, 0, v)) return std::nullopt;
      image.SetByte0(i, static_cast<uint8_t>(v));
      if (!Unsigned(item, "Byte1", at + "Byte1", 0xFF, 0, v)) return std::nullopt;
      image.SetByte1(i, static_cast<uint8_t>(v));
      if (!Unsigned(item, "Byte2", at + "Byte2", 0xFF, 0, v)) return std::nullopt;
      image.SetByte2(i, static_cast<uint8_t>(v));
      if (!Unsigned(item, "Long3", at + "Long3", 0xFFFFFFFF, 0, v)) return std::nullopt;
      image.SetLong3(i, static_cast<uint32_t>(v));
      if (!Unsigned(item, "Long4", at + "Long4", 0xFFFFFFFF, 0, v)) return std::nullopt;
      image.SetLong4(i, static_cast<uint32_t>(v));
      if (!Text(item, "Text5", at + "Text5", image.Text5Field(i))) return std::nullopt;
    }
    return image;
  }

  const std::string& error() const { return error_; }

 private:
  std::nullopt_t Error(std::string message) {
    error_ = std::move(message);
    return std::nullopt;
  }

  bool OnlyKeys(const Json& obj, const std::set<std::string>& allowed, const std::string& at) {
    for (const auto& [key, value] : obj.items()) {
      if (!allowed.count(key)) {
        Error("unknown field " + at + key);
        return false;
      }
    }
    return true;
  }

  bool Unsigned(const Json& obj, const char* key, const std::string& name, uint64_t max, uint64_t fallback,
                uint64_t& out) {
    if (!obj.contains(key)) {
      out = fallback;
      return true;
    }
    const Json& v = obj[key];
    // Negative integers, floats and non-numbers fail here, and so does a value above `max`: an
    // Items[0].Byte0 of 256 gives "Items[0].Byte0 must be an integer from 0 to 255, not 256".
    const bool integral = v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0);
    if (!integral || v.get<uint64_t>() > max) {
      Error(name + " must be an integer from 0 to " + std::to_string(max) + ", not " + v.dump());
      return false;
    }
    out = v.get<uint64_t>();
    return true;
  }

  bool Text(const Json& obj, const char* key, const std::string& name, MutableBytes field) {
    // The field is zeroed first, so an absent text leaves it empty and a shorter text is padded
    // with zeros.
    std::fill(field.begin(), field.end(), uint8_t{0});
    if (!obj.contains(key)) return true;
    const Json& v = obj[key];
    if (!v.is_string()) {
      Error(name + " must be a string");
      return false;
    }
    const std::optional<std::string> gbk = Utf8ToGbk(v.get_ref<const std::string&>());
    if (!gbk) {
      Error(name + " cannot be written in GBK: " + v.dump());
      return false;
    }
    // A zero inside the text could not be told apart from the padding.
    if (gbk->find('\0') != std::string::npos) {
      Error(name + " must not hold a zero character");
      return false;
    }
    // At least one zero byte must follow the text, so a 16-byte field takes at most 15 bytes of
    // GBK.
    if (gbk->size() >= field.size()) {
      Error(name + " takes " + std::to_string(gbk->size()) + " bytes in GBK; the field holds at most " +
            std::to_string(field.size() - 1));
      return false;
    }
    std::copy(gbk->begin(), gbk->end(), field.begin());
    return true;
  }

  std::string error_;
};

}  // namespace

std::optional<TestFileImage> TestFileFromJson(std::span<const uint8_t> json, std::string& error) {
  // With exceptions off, malformed input yields a discarded value instead of throwing.
  const Json doc = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  ImageBuilder builder;
  std::optional<TestFileImage> image = builder.Build(doc);
  if (!image) error = builder.error();
  return image;
}

std::optional<std::string> TestFileToJson(const TestFileImage& image, std::string& badField) {
  badField.clear();
  // A text that is not valid GBK becomes an empty string and the walk goes on, so badField keeps
  // the first such field.
  auto text = [&](const std::string& gbk, const std::string& field) {
    std::optional<std::string> utf8 = GbkToUtf8(gbk);
    if (!utf8) {
      if (badField.empty()) badField = field;
      return std::string();
    }
    return *utf8;
  };
  Json out;
  out["Text10"] = text(image.Text10(), "Text10");
  out["Byte12"] = image.Byte12();
  out["Long13"] = image.Long13();
  out["Word14"] = image.Word14();
  out["ItemCount"] = image.ItemCount();
  Json items = Json::array();
  for (size_t i = 0; i < image.ItemCount(); ++i) {
    Json item;
    item["Byte0"] = image.Byte0(i);
    item["Byte1"] = image.Byte1(i);
    item["Byte2"] = image.Byte2(i);
    item["Long3"] = image.Long3(i);
    item["Long4"] = image.Long4(i);
    item["Text5"] = text(image.Text5(i), "Items[" + std::to_string(i) + "].Text5");
    items.push_back(std::move(item));
  }
  out["Items"] = std::move(items);
  // The whole document is built before this check and is dropped when any text failed.
  if (!badField.empty()) return std::nullopt;
  return out.dump(2);
}

}  // namespace zi516::cli
