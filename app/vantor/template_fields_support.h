#pragma once
// The designer-set fields of every component family, one fixture file per
// folder in app/vantor/template_fields/<folder>.json:
//
//   {"assets": {"Assets/TemplateFields/ui/Glow.mat.json": {"shader": "UI/Default"},
//               "Assets/TemplateFields/ui/Icon.png": "png:4x4"},
//    "cases": [{"name": "CameraUnit", "awake": false,
//               "template": {"name": "Root", "components": [...], "children": [...]}}]}
//
// An asset is JSON (written as it is) or "png:WxH" (a small PNG). Each case's
// template is built with its root inactive unless "awake" is true, so only
// reading the fields is tested. Every field of every component in the tree
// is then compared with what the component holds (written back through its
// field table), on the built tree and on a copy of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object/field_table.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "testing/files.h"

namespace Korvane::template_fields {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Case {
  std::string name;
  bool awake = false;
  json tree;
  // The asset path below "Assets/" that the case's template is packed at.
  std::string path;
};

struct Fixture {
  std::string folder;
  json assets = json::object();
  std::vector<Case> cases;
};

inline fs::path FixtureDir() { return fs::path(VANTOR_SOURCE_DIR) / "app/vantor/template_fields"; }

inline std::vector<Fixture> LoadFixtures() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(FixtureDir()))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Fixture> out;
  for (const auto& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const json doc = json::parse(text.str());
    Fixture f;
    f.folder = file.stem().string();
    f.assets = doc.value("assets", json::object());
    int n = 0;
    for (const auto& c : doc.at("cases")) {
      Case k;
      k.name = c.at("name").get<std::string>();
      k.awake = c.value("awake", false);
      k.tree = c.at("template");
      k.path = "TemplateFields/" + f.folder + "/case" + std::to_string(n++) + ".prefab.json";
      f.cases.push_back(std::move(k));
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Writes the fixture's assets and templates below `content` (a folder the
// packer packs).
inline void WriteContent(const Fixture& f, const fs::path& content) {
  auto write = [&](const std::string& path, const std::string& bytes) {
    const fs::path p = content / path;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  };
  for (const auto& [path, value] : f.assets.items()) {
    if (value.is_string() && value.get<std::string>().rfind("png:", 0) == 0) {
      const std::string size = value.get<std::string>().substr(4);
      const auto x = size.find('x');
      write(path, testing::TinyPng(static_cast<std::uint32_t>(std::stoul(size.substr(0, x))),
                                   static_cast<std::uint32_t>(std::stoul(size.substr(x + 1)))));
    } else {
      write(path, value.is_string() ? value.get<std::string>() : value.dump(1));
    }
  }
  for (const auto& c : f.cases) {
    json tree = c.tree;
    if (!c.awake) tree["active"] = false;
    write("Assets/" + c.path, tree.dump(1));
  }
}

// Numbers compare within float precision; everything else exactly.
inline bool Same(const json& want, const json& got) {
  if (want.is_number() && got.is_number()) {
    const double a = want.get<double>(), b = got.get<double>();
    return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(a));
  }
  if (want.is_array() && got.is_array()) {
    if (want.size() != got.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i)
      if (!Same(want[i], got[i])) return false;
    return true;
  }
  if (want.is_object() && got.is_object()) {
    for (const auto& [k, v] : want.items())
      if (!got.contains(k) || !Same(v, got[k])) return false;
    return true;
  }
  return want == got;
}

// What differs between the fields of every component of `node` (and its
// children) and the built object tree, one line per field.
inline void Mismatches(const json& node, const engine::GameObject& built, const std::string& where,
                       std::vector<std::string>& out) {
  for (const auto& entry : node.value("components", json::array())) {
    const std::string type = entry.at("type").get<std::string>();
    if (!entry.contains("fields")) continue;
    auto component = built.GetComponent(type);
    if (!component) {
      out.push_back(where + ": no " + type);
      continue;
    }
    const json written = engine::WriteTableFields(*component.Get());
    for (const auto& [key, want] : entry.at("fields").items()) {
      if (!written.contains(key)) {
        out.push_back(where + " " + type + "." + key + ": not read back (no field table lists it)");
      } else if (!Same(want, written[key])) {
        out.push_back(where + " " + type + "." + key + ": want " + want.dump() + ", holds " +
                      written[key].dump());
      }
    }
  }
  const auto children = node.value("children", json::array());
  if (static_cast<int>(children.size()) != built.transform().childCount()) {
    out.push_back(where + ": " + std::to_string(children.size()) + " children in the template, " +
                  std::to_string(built.transform().childCount()) + " built");
    return;
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    auto child = built.transform().GetChild(static_cast<int>(i)).gameObject();
    if (!child) continue;
    Mismatches(children[i], *child, where + "/" + child->name(), out);
  }
}

// The warnings that say a designer-set field did not arrive.
inline const std::vector<std::string>& LostFieldTexts() {
  static const std::vector<std::string> texts = {
      "no field reader", "has no field", "the field is ignored", "could not be read",
      "cannot make a component", "a reference could not be set"};
  return texts;
}

}  // namespace Korvane::template_fields
